// firmata-decode: the messages of a capture file, in order, both ways. See
// DecodeOptions.cpp (--help) for what it prints and the file format.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include <sys/stat.h>

#include <firmata-client/ofCaptureDecoder.h>

#include "DecodeOptions.h"
#include "LinkOptions.h"
#include "DecodePrinter.h"

int main(int argc, char** argv) {
    DecodeOptions options;
    std::string error;
    // A bad command line wins over --help and --version, since the parse result is tested before
    // either flag.
    if (!parseDecodeOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "firmata-decode: %s\n%s", error.c_str(), decodeSynopsis().c_str());
        return DECODE_USAGE;
    }
    if (options.help) {
        std::fputs(decodeUsage().c_str(), stdout);
        return DECODE_CLEAN;
    }
    if (options.version) {
        std::fputs(versionText("firmata-decode").c_str(), stdout);
        return DECODE_CLEAN;
    }
    if (options.quiet) quietKit();
    std::ifstream file;
    if (options.file != "-") {
        file.open(options.file, std::ios::binary);
        // A directory opens, and its first read fails like an empty file's.
        struct stat st;
        // Closing the stream sends a directory into the same error branch as a failed open. errno
        // is set after close(), which might change it.
        if (file && stat(options.file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            file.close();
            errno = EISDIR;
        }
        if (!file.is_open()) {
            std::fprintf(stderr, "firmata-decode: cannot read %s: %s\n", options.file.c_str(), std::strerror(errno));
            return DECODE_NO_FILE;
        }
    }
    std::istream& in = options.file == "-" ? std::cin : file;
    DecodePrinter printer(options, stdout);
    // A failure here decides the exit status even if events were already printed, whatever the
    // printer saw.
    if (!ofDecodeCapture(in, [&printer](const ofCaptureEvent& e) { printer.print(e); }, error)) {
        std::fprintf(stderr, "firmata-decode: %s: %s\n", options.file.c_str(), error.c_str());
        return DECODE_NO_FILE;
    }
    // Output may still sit in the stdio buffer; flushing here lets a failed write, such as on a
    // full disk, change the exit status instead of passing unnoticed at exit.
    if (std::fflush(stdout) != 0) {
        std::perror("firmata-decode: writing the output");
        return DECODE_NO_FILE;
    }
    // Only events that passed the filters count, so the same capture can give 1 in full and 0 with
    // a narrower --since or --until.
    return printer.sawProblem() ? DECODE_BROKEN : DECODE_CLEAN;
}
