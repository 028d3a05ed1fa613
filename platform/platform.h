#pragma once

#include "common/failure.h"

#include <climits>
#include <cstddef>
#include <cstdint>

// The services of the operating system that the converter needs, behind one
// interface with one implementation per system (posix.cpp, windows.cpp).
// Everything above this layer is the same on every platform.
//
// Every call that can fail checks its result itself: a failure never returns
// to the caller but ends the program through report_failure, with the DOS error
// number of the failure and the location of the operation that the caller names.

namespace quorvel::platform {

// The longest name in bytes, its NUL included, that the system opens.  Windows
// takes 32,767 UTF-16 units, each at most three bytes in UTF-8.
#if defined(_WIN32)
inline constexpr std::size_t LongestName = 3 * 32767 + 1;
#else
inline constexpr std::size_t LongestName = PATH_MAX;
#endif

// An open file: a descriptor on POSIX, a handle on Windows.
struct File {
    std::intptr_t handle;
};

// What makes two names the same file, whatever path, link or letter case
// reached it.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
};

[[nodiscard]] inline bool operator==(const FileIdentity& left, const FileIdentity& right)
{
    return left.volume == right.volume && left.index == right.index;
}

// The arguments as the user typed them, each a NUL-terminated byte string
// (UTF-8 on Windows), the program's own name first.
struct Arguments {
    int count;
    const char* const* values;
};

// Called once, first: the arguments, Ctrl-C ending the run with status 255
// (unless the run was started with it ignored), a console that goes away or a
// file-size limit never killing the run, and closed standard streams put on
// placeholders of the program's own, so that no file opened later takes their
// place and a name that reaches them is known.
Arguments prepare_process(int argc, char** argv);

// Writes to standard output, all of it, retrying short writes.  A console that
// is missing or has gone away is not a reason to stop converting, so failures
// are ignored here.
void write_console(const unsigned char* bytes, std::size_t count);

// The identity of standard output; false when it has none to compare (closed,
// or a kind of file that has no identity).
[[nodiscard]] bool console_identity(FileIdentity& identity);

// Opens an existing file for reading only.  A directory is refused with "access
// denied", and a name that reaches a standard stream that was closed at start
// with "invalid handle", before anything else is touched.
[[nodiscard]] File open_input(const char* name);

// The identity of the file a name reaches now; false when it reaches none.
[[nodiscard]] bool identity_of_name(const char* name, FileIdentity& identity);

// Opens the named file for writing without emptying it, or creates it
// exclusively, with the input's permission bits narrowed by the user's mask.
// A dangling link, or a link in a shared directory that neither the user nor
// the directory's owner made, is refused; so is a closed standard stream.
[[nodiscard]] File open_output(const char* name, File input);

[[nodiscard]] FileIdentity identity_of(File file, FailureSite site);

// Keeps any other run from writing the same output while this one does: a file
// already taken fails with "sharing violation".  Devices are not taken.
void lock_output(File file);

// Empties a file opened by open_output.  Devices such as the null device cannot
// be emptied and need not be.
void empty_output(File file);

// One read of up to capacity bytes; fewer is not an error, zero means the end.
[[nodiscard]] std::size_t read_some(File file, unsigned char* into, std::size_t capacity);

// Stores all count bytes, however many calls that takes.  A call that stores
// nothing means the medium is full.
void write_all(File file, const unsigned char* bytes, std::size_t count);

void close_file(File file, FailureSite site);

// Ends the process at once with the status; nothing is flushed or closed.
[[noreturn]] void exit_process(int status);

// Which way the failed call moved data: a device fault is a read fault or a
// write fault according to it.
enum class Direction { Reading, Writing };

// The DOS error number for the system's own error code (errno on POSIX, the
// last-error code on Windows).
[[nodiscard]] int dos_error_from_system(int code, Direction direction);

}  // namespace quorvel::platform
