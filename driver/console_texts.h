#pragma once

#include "driver/version.h"

#include <cstddef>
#include <string_view>

namespace quorvel {

// The texts the user sees, byte for byte, with their own CR and LF.
inline constexpr std::string_view BannerText = "Quorvel " QUORVEL_VERSION_TEXT "  --  UUTool to uucode converter\r\n";

inline constexpr std::string_view UsageText =
    "Converts files encoded by a Mac program called UUTool to standard uucode.\r\n\n"
    "QUORVEL  [drive:][path]infilename[.ext]  [[drive:][path]outfilename[.ext]]\r\n\n"
    "If no output file is specified, the name of the input file and the extension\r\n"
    ".UUE will be used.\r\n\n";

inline constexpr std::string_view UsageRequest = "/?";
// Spelled as users of Unix tools expect them.
inline constexpr std::string_view HelpRequest = "--help";
inline constexpr std::string_view VersionRequest = "--version";
inline constexpr std::string_view EachRequest = "--each";

// For --help: a Unix tool's help, with Unix line ends.
inline constexpr std::string_view HelpText =
    "Usage: quorvel INPUT [OUTPUT]\n"
    "       quorvel --each FILE...\n"
    "       quorvel --help | --version\n"
    "\n"
    "Converts text written by UUTool, a Macintosh uuencoder, into standard\n"
    "uuencode text with CR LF line ends that any uudecode accepts.  INPUT is\n"
    "only read.  Without OUTPUT, the output is named after the input, its\n"
    "extension (from the first dot of the file name) replaced by .uue.\n"
    "\n"
    "  --each FILE...  convert each FILE to its own .uue, in one run; nothing is\n"
    "                  touched when two inputs would make the same output\n"
    "  --help          show this help and stop\n"
    "  --version       show the version and the licence and stop\n"
    "\n"
    "Exit status (with --each, the first failure's number):\n";
// Then each status of ExitStatuses on a line of its own: its number in a
// column of this width, right-aligned after an indent, and its meaning.
inline constexpr std::string_view HelpStatusIndent = "  ";
inline constexpr std::size_t HelpStatusDigits = 3;
inline constexpr std::string_view HelpStatusGap = "  ";
inline constexpr std::string_view HelpStatusEnd = "\n";
inline constexpr std::string_view HelpAfterStatuses =
    "\n"
    "Every failure is also told on standard error as \"quorvel: NAME: reason\".\n"
    "The manual: man quorvel.\n";

// On standard error, when more than two arguments come without --each.
inline constexpr std::string_view NoFileWords = "--each needs at least one FILE";
inline constexpr std::string_view TooManyArgumentsWords =
    "more than two arguments: to convert many files in one run, use quorvel --each FILE...";

// After the banner, for --version.
inline constexpr std::string_view LicenceText = "Licensed under the ISC licence.\r\n";

// After the banner of a conversion: the dots follow on a line of their own.
inline constexpr std::string_view AfterBanner = "\n";
inline constexpr std::string_view AfterProgress = "\r\n";

// In a batch, each file's line: its name, this, then its dots or its report.
inline constexpr std::string_view BatchNameEnd = ": ";

inline constexpr std::string_view WouldOverwriteInputText =
    "The output file is the input file; it would be overwritten.\r\n";

}  // namespace quorvel
