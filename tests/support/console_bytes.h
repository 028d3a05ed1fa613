#pragma once

// What the user sees on the console, byte for byte, CR and LF included, written
// out once here as the user sees it.  The tests compare the program with these,
// never with the program's own texts.

#include <string>

namespace quorvel::testing {

inline const std::string Banner = "Quorvel 0.3  --  UUTool to uucode converter\r\n";

inline const std::string Usage = "Converts files encoded by a Mac program called UUTool to standard uucode.\r\n\n"
                                 "QUORVEL  [drive:][path]infilename[.ext]  [[drive:][path]outfilename[.ext]]\r\n\n"
                                 "If no output file is specified, the name of the input file and the extension\r\n"
                                 ".UUE will be used.\r\n\n";

// What --version shows after the banner.
inline const std::string Licence = "Licensed under the ISC licence.\r\n";

// A conversion's console: the banner, an LF of its own, then whatever follows
// (the dots and the final CR LF, or a report).
inline std::string banner_then(const std::string& rest)
{
    return Banner + "\n" + rest;
}

inline const std::string WouldOverwriteInput = "The output file is the input file; it would be overwritten.\r\n";

// "Runtime error 005 at 0001:0002." and its CR LF.
inline std::string failure_report(const std::string& number, const std::string& location)
{
    return "Runtime error " + number + " at " + location + ".\r\n";
}

}  // namespace quorvel::testing
