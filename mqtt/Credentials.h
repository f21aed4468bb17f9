#pragma once
// Credentials: the broker's user name and password, read from the file that
// --credentials names and from nowhere else.
//
// The file holds the user name on its first line and the password on its
// second (a trailing CR is dropped; nothing else is trimmed). It must be a
// regular file that neither its group nor others may read, write or run
// (chmod 600, as ssh asks of a private key); another one is refused before a
// byte of it is read. The password is never put into a message: the errors
// name the file and what is wrong with it, never its content.

#include <string>

struct Credentials {
    std::string user;
    std::string password;
};

// Reads `path` into `out`. False with `error` set (one line, naming the
// file) when it cannot be opened, is no regular file, is open to group or
// others, or lacks the user line.
bool readCredentials(const std::string& path, Credentials& out, std::string& error);
