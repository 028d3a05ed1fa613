#pragma once

#include <string_view>

namespace quorvel {

// The texts the user sees, byte for byte, with their own CR and LF.
inline constexpr std::string_view BannerText = "Quorvel 0.3  --  UUTool to uucode converter\r\n";

inline constexpr std::string_view UsageText =
    "Converts files encoded by a Mac program called UUTool to standard uucode.\r\n\n"
    "QUORVEL  [drive:][path]infilename[.ext]  [[drive:][path]outfilename[.ext]]\r\n\n"
    "If no output file is specified, the name of the input file and the extension\r\n"
    ".UUE will be used.\r\n\n";

inline constexpr std::string_view UsageRequest = "/?";
// The same two, spelled as users of Unix tools expect them.
inline constexpr std::string_view HelpRequest = "--help";
inline constexpr std::string_view VersionRequest = "--version";

// After the banner, for --version.
inline constexpr std::string_view LicenceText = "Licensed under the ISC licence.\r\n";

// After the banner of a conversion: the dots follow on a line of their own.
inline constexpr std::string_view AfterBanner = "\n";
inline constexpr std::string_view AfterProgress = "\r\n";

inline constexpr std::string_view WouldOverwriteInputText =
    "The output file is the input file; it would be overwritten.\r\n";

}  // namespace quorvel
