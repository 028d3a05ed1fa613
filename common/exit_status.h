#pragma once

#include "platform/dos_error.h"

#include <string_view>

namespace quorvel {

namespace exit_status {
inline constexpr int Converted = 0;
// An interrupt from the keyboard on Windows: Ctrl-C or Ctrl-Break, as cmd
// expects it.  On POSIX an interrupt (SIGINT, SIGTERM, SIGHUP) ends the run by
// the signal itself, which its shell tells as 128 plus the signal's number;
// this is the status only if the signal cannot be raised again.
inline constexpr int Interrupted = 255;
// The reader of the pipe that the output goes to went first.  On POSIX the
// run ends by SIGPIPE, as a filter does, which its shell tells as 141; this
// is the status only if the run was started with that signal ignored.
inline constexpr int BrokenPipe = platform::dos_error::BrokenPipe;
}  // namespace exit_status

// One status the program ends with: its number, what --help says it means to
// a Unix user and to a Windows user (who meets these failures in Windows'
// words), and the words standard error gives a failure of that number when
// the system has none of its own (none for the two that are never told there).
struct ExitStatus {
    int number;
    std::string_view meaning;
    std::string_view windows_meaning;
    std::string_view words;
};

// Every status, in the order --help lists them.  The numbers of failures are
// DOS's, which the users' batch files know and which the platform layer tells
// each system's own codes in; a critical error of a disk without a row here (151, 153 to 159)
// comes only from Windows and is rare enough to go unlisted.
inline constexpr ExitStatus ExitStatuses[] = {
    {exit_status::Converted, "converted, or this help, the usage text or the version shown",
     "converted, or this help, the usage text or the version shown", ""},
    {platform::dos_error::FileNotFound, "no such file", "file not found, or a pattern of --each matches no file",
     "no such file"},
    {platform::dos_error::PathNotFound, "path not found", "path not found, or a name holding * ? < > | or \"",
     "path not found"},
    {platform::dos_error::TooManyOpenFiles, "too many open files", "too many open files", "too many open files"},
    {platform::dos_error::AccessDenied, "access denied, or the output would overwrite the input",
     "access denied, or the output would overwrite the input", "access denied"},
    {platform::dos_error::InvalidHandle, "a closed standard stream", "invalid handle: a standard handle closed",
     "invalid handle"},
    {platform::dos_error::NotEnoughMemory, "not enough memory for the list of files of --each",
     "not enough memory for the list of files of --each", "not enough memory"},
    {platform::dos_error::InvalidData, "invalid data: a damaged uuencoded text, with -d",
     "invalid data: a damaged uuencoded text, with -d", "invalid data"},
    {platform::dos_error::SharingViolation, "the input or the output is locked by another run or program",
     "the input or the output is in use by another program or run", "sharing violation"},
    {platform::dos_error::InvalidParameter, "an unknown option, a name too many or none, or - in a batch",
     "an unknown option, a name too many or none, or - in a batch", "invalid parameter"},
    {platform::dos_error::DiskFull, "disk full", "the disk is full", "no room left on the device"},
    {exit_status::BrokenPipe, "the output's pipe closed, on Windows; elsewhere the run ends by SIGPIPE",
     "the program reading the output's pipe has ended", ""},
    {platform::dos_error::WriteProtected, "read-only file system", "the disk is write-protected", "write-protected"},
    {platform::dos_error::DriveNotReady, "device not there", "the drive is not ready", "the device is not there"},
    {platform::dos_error::WriteFault, "device write fault", "write fault", "write fault"},
    {platform::dos_error::ReadFault, "device read fault", "read fault", "read fault"},
    {platform::dos_error::GeneralFailure, "any other failure", "general failure, and any other error", "failed"},
    {exit_status::Interrupted, "interrupted, on Windows; elsewhere the run ends by the signal",
     "interrupted by Ctrl-C or Ctrl-Break", ""},
};

}  // namespace quorvel
