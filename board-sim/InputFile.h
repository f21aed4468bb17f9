#pragma once
// openInputFile: opens a file the simulator reads (a script, a capture to
// replay), or says why it cannot, as the system tells it: "PATH: cannot
// read: No such file or directory". A directory is refused here, since it
// opens like a file and then reads as an empty one.

#include <fstream>
#include <string>

bool openInputFile(const std::string& path, std::ifstream& in, std::string& error);
