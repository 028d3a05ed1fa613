#pragma once

namespace quorvel::platform {

// The error numbers a failed file operation ends the program with: DOS's
// numbers, which the users' batch files know.  Each system's own error codes
// are told in them.
namespace dos_error {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int NotEnoughMemory = 8;
// DOS's "invalid data": a damaged uuencoded text.
inline constexpr int InvalidData = 13;
inline constexpr int SharingViolation = 32;
inline constexpr int InvalidParameter = 87;
// The reader of a pipe written to has gone.
inline constexpr int BrokenPipe = 109;
inline constexpr int DiskFull = 101;
// 150 plus the critical-error code of a disk or device that failed the call.
inline constexpr int CriticalErrorBase = 150;
inline constexpr int WriteProtected = 150;
inline constexpr int DriveNotReady = 152;
inline constexpr int WriteFault = 160;
inline constexpr int ReadFault = 161;
inline constexpr int GeneralFailure = 162;
}  // namespace dos_error

}  // namespace quorvel::platform
