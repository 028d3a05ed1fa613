#pragma once

namespace quorvel {

// The error numbers a failed file operation ends the program with.  They are the
// numbers of the MS-DOS original, which users and their batch files know.
namespace dos_error {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int DiskFull = 101;
// 150 plus the critical-error code of a disk or device that failed the call.
inline constexpr int WriteProtected = 150;
inline constexpr int DriveNotReady = 152;
inline constexpr int WriteFault = 160;
inline constexpr int ReadFault = 161;
inline constexpr int GeneralFailure = 162;
}  // namespace dos_error

// Which way the failed call moved data; a device fault is a read fault or a write
// fault according to it.
enum class Direction { Reading, Writing };

// The error number for a failed call's errno.  A missing name maps to "path not
// found"; telling a missing file from a missing directory needs the name, so the
// opener refines that case itself.
int dos_error_from_errno(int error, Direction direction);

}  // namespace quorvel
