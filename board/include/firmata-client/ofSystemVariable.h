#pragma once
// ofSystemVariable: the configurable firmware's system variables (sysex
// SYSTEM_VARIABLE, firmataProtocol.h), decoded and encoded, for the board
// client, the message text and the simulated board.
//
//   F0 66 write type status id(2 groups) pin value(5 groups) F7
//
// in both directions: the host asks with write 0, type 01 (integer), status
// 0; the board answers with the same layout, status 0 and the value (or
// status 4: it knows no such variable). Variable 0 answers 1 (the query
// works), 1 the largest sysex message the board takes (64 on the 2560
// build), 2 the size of its input buffer.
//
// Decoders take one sysex message, command byte first, without F0 and F7;
// one that cannot be used answers false with `why` (one sentence, no
// capital, no full stop). Encoders check nothing: the caller has.

#include <cstdint>
#include <string>
#include <vector>

#include <firmata-client/ofSevenBit.h>

constexpr int SYSVAR_TYPE_INTEGER = 0x01;
constexpr int SYSVAR_STATUS_OK = 0x00;
constexpr int SYSVAR_STATUS_UNKNOWN = 0x04;
// Variables.
constexpr int SYSVAR_QUERY_WORKS = 0;
constexpr int SYSVAR_MAX_SYSEX_SIZE = 1;
constexpr int SYSVAR_INPUT_BUFFER_SIZE = 2;
constexpr int SYSVAR_ID_MAX = 0x3FFF;

struct ofSystemVariable {
    bool write = false;
    int type = SYSVAR_TYPE_INTEGER;
    int status = SYSVAR_STATUS_OK;
    int id = 0;
    int pin = 0;
    std::int32_t value = 0;  // the five groups' low 32 bits
};

// Refuses a message of another length or with a byte that is no data byte.
bool decodeSystemVariable(const ofDataBytes& message, ofSystemVariable& out, std::string& why);
ofDataBytes encodeSystemVariable(const ofSystemVariable& variable);
