#pragma once
// The exit statuses of firmata-mqtt, numbered as the other programs number
// the same cases (firmata-ctl's), and written in --help.

enum MqttExit {
    MQTT_DONE = 0,       // stopped by SIGINT or SIGTERM, after saying offline
    MQTT_NO_DEVICE = 2,  // DEVICE cannot be opened, or the capture file or the
                         // credentials file cannot be used
    MQTT_CANNOT = 4,     // the board cannot do it: no such pin or analog input,
                         // or a pin lacks the mode of its role
    MQTT_USAGE = 64,     // bad usage: unknown option, bad value (EX_USAGE)
};
