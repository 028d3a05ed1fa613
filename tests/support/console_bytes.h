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

// What --help shows: a Unix tool's help, LF line ends.
inline const std::string Help = "Usage: quorvel INPUT [OUTPUT]\n"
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
                                "Exit status: 0 converted; 2 no such file; 3 path not found; 4 too many open\n"
                                "files; 5 access denied or the output would overwrite the input; 6 a closed\n"
                                "standard stream; 32 the output is locked by another run; 87 more than two\n"
                                "arguments without --each; 101 disk full; 150 read-only file system; 152\n"
                                "device not there; 160 and 161 device write and read faults; 162 any other\n"
                                "failure; 255 interrupted.  With --each, the first failure's number.\n"
                                "\n"
                                "Every failure is also told on standard error as \"quorvel: NAME: reason\".\n"
                                "The manual: man quorvel.\n";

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
