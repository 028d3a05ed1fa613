#pragma once

#include "common/failure.h"

#include <cstddef>
#include <sys/types.h>

namespace quorvel {

// The few file services the converter needs, each checked at the call: a failure
// never returns to the caller but ends the program through report_failure with
// the operation's own location.

// What makes two names the same file, whatever path reached it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

bool operator==(const FileIdentity& left, const FileIdentity& right);

// Makes sure descriptors 0, 1 and 2 are open, on /dev/null where they were
// closed, so that no file the program opens can take one of them: the console
// is descriptor 1, and its texts must never land in the output.
void reserve_standard_descriptors();

// Opens an existing file for reading only.  A directory is refused with "access
// denied", before anything else is touched.
int open_input_file(const char* name);

// Opens the named file for writing, creating it when it is missing, but does not
// empty it yet: the caller first makes sure it is not the input.
int open_output_file(const char* name);

// Empties a file opened by open_output_file.  Devices such as /dev/null cannot be
// emptied and need not be.
void empty_output_file(int descriptor);

FileIdentity identity_of(int descriptor, FailureSite site);

// One read of up to capacity bytes; fewer is not an error, zero means the end.
std::size_t read_some(int descriptor, unsigned char* into, std::size_t capacity);

// Stores all count bytes, however many calls that takes.  A call that stores
// nothing means the medium is full.
void write_all(int descriptor, const unsigned char* bytes, std::size_t count);

void close_file(int descriptor, FailureSite site);

}  // namespace quorvel
