/*
 * Holds the expected console texts as constants and puts the variable ones together from parts. A
 * test builds its expectation from the outside in: banner_then sets the banner and its LF in
 * front, and the rest is dots, a failure_report or a fixed message, each bringing its own line
 * end. The result is then compared as a whole, usually as hex, so a single CR or LF too many
 * fails. The constants are inline variables, one object shared by all sources that include them,
 * and an object defined after the include in such a source may use them in its own initialiser.
 */
#pragma once

// What the user sees on the console, byte for byte, CR and LF included, written
// out once here as the user sees it.  The tests compare the program with these,
// never with the program's own texts.

#include <string>

namespace quorvel::testing {

// Ends with its CR LF and leaves out the LF that a conversion shows next, because other runs show
// the banner without it: --version is expected as Banner + Licence, '/?' as Usage + Banner, and a
// batch refused for clashing outputs as Banner alone. Putting the LF in here would break those
// three and double it in banner_then. The version number is spelled out in this text, so a new
// number in the program's banner has to be entered here too, or every comparison that includes the
// banner fails.
inline const std::string Banner = "Quorvel 0.3  --  UUTool to uucode converter\r\n";

// An empty line in this text is a bare LF after the CR LF of the line before it, so paragraphs end
// in the bytes 0D 0A 0A, not 0D 0A 0D 0A. Only the break between the last two lines of text is a
// plain CR LF, as they form one sentence. Keep this mixture when the wording changes, since the
// comparison is by byte. The text also closes with such an empty line, which is why the '/?'
// example can expect Usage + Banner with nothing put between them.
inline const std::string Usage = "Converts files encoded by a Mac program called UUTool to standard uucode.\r\n\n"
                                 "QUORVEL  [drive:][path]infilename[.ext]  [[drive:][path]outfilename[.ext]]\r\n\n"
                                 "If no output file is specified, the name of the input file and the extension\r\n"
                                 ".UUE will be used.\r\n\n";

// What --help shows: a Unix tool's help, LF line ends.
inline const std::string UnixHelp = "Usage: quorvel [OPTION]... INPUT [OUTPUT]\n"
                                    "       quorvel [OPTION]... --each FILE...\n"
                                    "       quorvel [OPTION]... --files-from LIST [FILE]...\n"
                                    "       quorvel [OPTION]... -d INPUT [OUTPUT]\n"
                                    "       quorvel '/?' | --help | --version\n"
                                    "\n"
                                    "Converts text written by UUTool, a Macintosh uuencoder, into standard\n"
                                    "uuencode text with CR LF line ends that any uudecode accepts.  INPUT is\n"
                                    "only read.  Without OUTPUT, the output is named after the input, its\n"
                                    "extension (from the first dot of the file name) replaced by .uue.  A -\n"
                                    "as INPUT is standard input, as OUTPUT standard output; - alone is both.\n"
                                    "Options may come anywhere before --; short ones may be grouped (-qk).\n"
                                    "\n"
                                    "  -q, --quiet        show nothing on standard output: no banner, dots or\n"
                                    "                     report; failures are still told on standard error\n"
                                    "  -k, --keep-date    give the output the input's modification time\n"
                                    "  -f, --force        replace an existing OUTPUT that holds no uuencode text\n"
                                    "                     (a file that is no earlier output), or a UUTool text\n"
                                    "  -d, --decode       write the file INPUT carries, decoded, rather than the\n"
                                    "                     standard text; see below\n"
                                    "      --each FILE... convert each FILE to its own .uue, in one run; nothing\n"
                                    "                     is touched when two inputs would make the same output\n"
                                    "      --files-from LIST, --files-from=LIST\n"
                                    "                     convert, as --each does, the files that LIST names, one\n"
                                    "                     a line (- reads the list from standard input)\n"
                                    "      --null         the names of LIST end in NUL, as find -print0 ends them\n"
                                    "  -h, --help         show this help and stop\n"
                                    "  -V, --version      show the version and the licence and stop\n"
                                    "      --             end the options: every word after it is a name\n"
                                    "  '/?'               as the first word: show the usage text and the banner\n"
                                    "\n"
                                    "With -d, each body of INPUT, UUTool's or standard uuencode, is decoded into\n"
                                    "the file it carries: into OUTPUT, which takes one body only, or else in\n"
                                    "INPUT's folder under the name its begin line gives, when that is a plain\n"
                                    "file name (not empty, . or .., no / and no control character; any other is\n"
                                    "refused: name OUTPUT).  Its mode is the begin line's less set-user-ID,\n"
                                    "set-group-ID and sticky, less the umask.  A decoded file never replaces a\n"
                                    "file that holds bytes unless -f; a damaged text ends the run with 13, its\n"
                                    "new file removed.  With --each or --files-from each FILE is decoded so, the\n"
                                    "names of all their bodies checked for clashes before the first file.\n"
                                    "\n"
                                    "Examples:\n"
                                    "  quorvel PIC.HQX              write PIC.uue\n"
                                    "  quorvel -qk PIC.HQX out.uue  write out.uue quietly, with PIC.HQX's date\n"
                                    "  quorvel -d PIC.TXT           write the file PIC.TXT carries, under its name\n"
                                    "  quorvel -d PIC.TXT pic.jpg   write it as pic.jpg\n"
                                    "  quorvel --each *.TXT         convert A.TXT to A.uue, B.TXT to B.uue, ...\n"
                                    "  quorvel - < PIC.HQX > pic.uue\n"
                                    "                               convert standard input to standard output\n"
                                    "  find . -name '*.TXT' -print0 | quorvel --null --files-from -\n"
                                    "                               convert every .TXT file under this folder\n"
                                    "  quorvel -- -q.TXT            convert the file named -q.TXT\n"
                                    "\n"
                                    "Exit status (with --each, the first failure's number):\n"
                                    "    0  converted, or this help, the usage text or the version shown\n"
                                    "    2  no such file\n"
                                    "    3  path not found\n"
                                    "    4  too many open files\n"
                                    "    5  access denied, or the output would overwrite the input\n"
                                    "    6  a closed standard stream\n"
                                    "    8  not enough memory for the list of files of --each\n"
                                    "   13  invalid data: a damaged uuencoded text, with -d\n"
                                    "   32  the input or the output is locked by another run or program\n"
                                    "   87  an unknown option, a name too many or none, or - in a batch\n"
                                    "  101  disk full\n"
                                    "  109  the output's pipe closed, on Windows; elsewhere the run ends by SIGPIPE\n"
                                    "  150  read-only file system\n"
                                    "  152  device not there\n"
                                    "  160  device write fault\n"
                                    "  161  device read fault\n"
                                    "  162  any other failure\n"
                                    "  255  interrupted, on Windows; elsewhere the run ends by the signal\n"
                                    "\n"
                                    "Every failure is also told on standard error as \"quorvel: NAME: reason\".\n"
                                    "The manual: man quorvel.\n";

// What --help shows on Windows: CR LF line ends, cmd's examples, Windows'
// words, and the guide named.
inline const std::string WindowsHelp =
    "Usage: quorvel [OPTION]... INPUT [OUTPUT]\r\n"
    "       quorvel [OPTION]... --each FILE...\r\n"
    "       quorvel [OPTION]... --files-from LIST [FILE]...\r\n"
    "       quorvel [OPTION]... -d INPUT [OUTPUT]\r\n"
    "       quorvel /? | --help | --version\r\n"
    "\r\n"
    "Converts text written by UUTool, a Macintosh uuencoder, into standard\r\n"
    "uuencode text with CR LF line ends that any uudecode accepts.  INPUT is\r\n"
    "only read.  Without OUTPUT, the output is named after the input, its\r\n"
    "extension (from the first dot of the file name) replaced by .uue.  A -\r\n"
    "as INPUT is standard input, as OUTPUT standard output; - alone is both.\r\n"
    "Options may come anywhere before --; short ones may be grouped (-qk).\r\n"
    "\r\n"
    "  -q, --quiet        show nothing on standard output: no banner, dots or\r\n"
    "                     report; failures are still told on standard error\r\n"
    "  -k, --keep-date    give the output the input's modification time\r\n"
    "  -f, --force        replace an existing OUTPUT that holds no uuencode text\r\n"
    "                     (a file that is no earlier output), or a UUTool text\r\n"
    "  -d, --decode       write the file INPUT carries, decoded, rather than the\r\n"
    "                     standard text; see below\r\n"
    "      --each FILE... convert each FILE to its own .uue, in one run; * and ?\r\n"
    "                     in a FILE's own name match the folder's files, hidden\r\n"
    "                     and system files left out; nothing is touched when two\r\n"
    "                     inputs would make the same output\r\n"
    "      --files-from LIST, --files-from=LIST\r\n"
    "                     convert, as --each does, the files that LIST names, one\r\n"
    "                     a line (- reads the list from standard input)\r\n"
    "      --null         the names of LIST end in NUL\r\n"
    "  -h, --help         show this help and stop\r\n"
    "  -V, --version      show the version and the licence and stop\r\n"
    "      --             end the options: every word after it is a name\r\n"
    "  /?                 as the first word: show the usage text and the banner\r\n"
    "\r\n"
    "With -d, each body of INPUT, UUTool's or standard uuencode, is decoded into\r\n"
    "the file it carries: into OUTPUT, which takes one body only, or else in\r\n"
    "INPUT's folder under the name its begin line gives, when that is a plain\r\n"
    "file name (not empty, . or .., none of \\ / : * ? \" < > | nor a control\r\n"
    "character, no device name such as NUL or COM1, no dot or blank at its end;\r\n"
    "any other is refused: name OUTPUT).  A decoded file never replaces a file\r\n"
    "that holds bytes unless -f; a damaged text ends the run with 13, its new\r\n"
    "file removed.  With --each or --files-from each FILE is decoded so, the\r\n"
    "names of all their bodies checked for clashes before the first file.\r\n"
    "\r\n"
    "Examples, in cmd:\r\n"
    "  quorvel PIC.HQX              write PIC.uue\r\n"
    "  quorvel -qk PIC.HQX out.uue  write out.uue quietly, with PIC.HQX's date\r\n"
    "  quorvel -d PIC.TXT           write the file PIC.TXT carries, under its name\r\n"
    "  quorvel -d PIC.TXT pic.jpg   write it as pic.jpg\r\n"
    "  quorvel --each *.TXT         convert A.TXT to A.uue, B.TXT to B.uue, ...\r\n"
    "  quorvel PIC.TXT NUL          convert, and throw the output away\r\n"
    "  quorvel --files-from names.lst\r\n"
    "                               convert each file that names.lst names\r\n"
    "  quorvel -- -q.TXT            convert the file named -q.TXT\r\n"
    "\r\n"
    "Exit status (with --each, the first failure's number):\r\n"
    "    0  converted, or this help, the usage text or the version shown\r\n"
    "    2  file not found, or a pattern of --each matches no file\r\n"
    "    3  path not found, or a name holding * ? < > | or \"\r\n"
    "    4  too many open files\r\n"
    "    5  access denied, or the output would overwrite the input\r\n"
    "    6  invalid handle: a standard handle closed\r\n"
    "    8  not enough memory for the list of files of --each\r\n"
    "   13  invalid data: a damaged uuencoded text, with -d\r\n"
    "   32  the input or the output is in use by another program or run\r\n"
    "   87  an unknown option, a name too many or none, or - in a batch\r\n"
    "  101  the disk is full\r\n"
    "  109  the program reading the output's pipe has ended\r\n"
    "  150  the disk is write-protected\r\n"
    "  152  the drive is not ready\r\n"
    "  160  write fault\r\n"
    "  161  read fault\r\n"
    "  162  general failure, and any other error\r\n"
    "  255  interrupted by Ctrl-C or Ctrl-Break\r\n"
    "\r\n"
    "Every failure is also told on standard error as \"quorvel: NAME: reason\".\r\n"
    "The guide: quorvel.txt, which comes with quorvel.exe.\r\n";

#if defined(_WIN32)
// Chosen when the tests are compiled, by the macro that compilers for Windows define for 32-bit
// and 64-bit targets alike. Help is a reference, so it makes no second copy of the long text. Both
// texts are compiled on every platform and can be named directly, but a test that goes through
// Help compares just the one for the platform it runs on. A change to an option or an exit status
// that both texts describe therefore has to be made in both, as a run on one system does not show
// that the other text was forgotten.
inline const std::string& Help = WindowsHelp;
#else
// Every target that is not Windows takes this text, macOS as well as Linux. Its lines end in LF
// alone, unlike the banner, the usage text and the reports, which keep CR LF on all platforms. The
// expected console of -h is this text by itself, with no banner before or after it, so Help must
// not be passed through banner_then. In the text '/?' stands in quotes, because a Unix shell could
// otherwise take the question mark as a pattern for file names.
inline const std::string& Help = UnixHelp;
#endif

// What --version shows after the banner.
inline const std::string Licence = "Licensed under the ISC licence.\r\n";

// A conversion's console: the banner, an LF of its own, then whatever follows
// (the dots and the final CR LF, or a report).
inline std::string banner_then(const std::string& rest)
{
    // The banner's 43 characters, its CR LF and this LF make 46 bytes, so in a failed hex
    // comparison the rest begins at the 47th pair, right after "0d 0a 0a". The rest is added as it
    // stands and has to bring its own line end. For the large input of the read-ahead tests it is
    // 26,250 dots, one for each 16 of 420,000 lines, and then CR LF, which makes 26,298 bytes in
    // all. With an empty rest the text stops after the LF.
    return Banner + "\n" + rest;
}

// Carries its own CR LF, so it goes into banner_then as it is, with no dots before it. The README
// example "quorvel PIC.uue" expects it with status 5: the output's name is the input's with the
// extension replaced by .uue, which here gives the same name again. The input must still hold its
// old bytes afterwards. When the output is standard output, as in "quorvel PIC.HQX - >> PIC.HQX",
// the status is also 5 but this message is not expected on the console.
inline const std::string WouldOverwriteInput = "The output file is the input file; it would be overwritten.\r\n";

// "Runtime error 005 at 0001:0002." and its CR LF.
inline std::string failure_report(const std::string& number, const std::string& location)
{
    // Both parts are put in as given, without padding or checks, which is why the number is a
    // string: "005" keeps its zeros, while "5" would give a text with one digit. For "161" and
    // "0002:0001" the result is "Runtime error 161 at 0002:0001." and CR LF, 33 bytes. No line
    // break is put in front, so after a conversion that had begun the report follows the last dot
    // on the same line. The failed read of the second block, for example, expects 24 dots and then
    // this text at once.
    return "Runtime error " + number + " at " + location + ".\r\n";
}

}  // namespace quorvel::testing
