#pragma once

#include "common/exit_status.h"
#include "common/version.h"

#include <cstddef>
#include <string_view>

namespace quorvel {

// Every fixed text the user reads, byte for byte, with its own CR and LF: on
// the console its banner, usage, help, reports and the batch's lines; on
// standard error the fixed parts of each line, around the names and numbers
// it tells.  The statuses' numbers and meanings are beside, in
// exit_status.h; the system's own words for a failure come from the platform.

// --- The console ---------------------------------------------------------

inline constexpr std::string_view BannerText = "Quorvel " QUORVEL_VERSION_TEXT "  --  UUTool to uucode converter\r\n";

inline constexpr std::string_view UsageText =
    "Converts files encoded by a Mac program called UUTool to standard uucode.\r\n\n"
    "QUORVEL  [drive:][path]infilename[.ext]  [[drive:][path]outfilename[.ext]]\r\n\n"
    "If no output file is specified, the name of the input file and the extension\r\n"
    ".UUE will be used.\r\n\n";

// For --help: a Unix tool's help, with Unix line ends.
inline constexpr std::string_view HelpText =
    "Usage: quorvel [OPTION]... INPUT [OUTPUT]\n"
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
    "Exit status (with --each, the first failure's number):\n";
// Then each status of ExitStatuses on a line of its own: its number in a
// column of this width, right-aligned after an indent, and its meaning.
inline constexpr std::string_view HelpStatusIndent = "  ";
inline constexpr std::size_t HelpStatusDigits = 3;
inline constexpr std::string_view HelpStatusGap = "  ";
inline constexpr std::string_view HelpAfterStatuses =
    "\n"
    "Every failure is also told on standard error as \"quorvel: NAME: reason\".\n"
    "The manual: man quorvel.\n";

// For --help on Windows: the same options, with CR LF line ends, cmd's ways
// in the examples, Windows' words for the statuses, and the guide that comes
// with the program where Unix has its manual page.
inline constexpr std::string_view WindowsHelpText =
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
    "Exit status (with --each, the first failure's number):\r\n";
inline constexpr std::string_view WindowsHelpAfterStatuses =
    "\r\n"
    "Every failure is also told on standard error as \"quorvel: NAME: reason\".\r\n"
    "The guide: quorvel.txt, which comes with quorvel.exe.\r\n";

// One system's help: the text before the statuses, how each status's line
// ends and which of its meanings it shows, and the text after them.
struct HelpTexts {
    std::string_view before_statuses;
    std::string_view status_end;
    std::string_view ExitStatus::*meaning;
    std::string_view after_statuses;
};
inline constexpr HelpTexts UnixHelp{HelpText, "\n", &ExitStatus::meaning, HelpAfterStatuses};
inline constexpr HelpTexts WindowsHelp{WindowsHelpText, "\r\n", &ExitStatus::windows_meaning, WindowsHelpAfterStatuses};

// After the banner, for --version.
inline constexpr std::string_view LicenceText = "Licensed under the ISC licence.\r\n";

// After the banner of a conversion: the dots follow on a line of their own.
inline constexpr std::string_view AfterBanner = "\n";
inline constexpr std::string_view AfterProgress = "\r\n";

// In a batch, each file's line: its name, this, then its dots or its report.
inline constexpr std::string_view BatchNameEnd = ": ";
// Or, for an earlier output that the batch takes in, this and the input whose
// output it is.
inline constexpr std::string_view LeftOutText = "left out, the output of ";

inline constexpr std::string_view WouldOverwriteInputText =
    "The output file is the input file; it would be overwritten.\r\n";

// A failure's report on the console, as DOS's run time wrote it: "Runtime
// error 005 at 0001:0002." and its CR LF.
inline constexpr std::string_view ReportStart = "Runtime error ";
inline constexpr std::string_view ReportAt = " at ";
inline constexpr std::string_view ReportGroupEnd = ":";
inline constexpr std::string_view ReportEnd = ".\r\n";

// --- Standard error --------------------------------------------------------

// What a line names when the run fails before its command line is read and
// names nothing.
inline constexpr char ProgramName[] = "quorvel";
// Each line: this, the pieces, the line end.
inline constexpr std::string_view ErrorLineStart = "quorvel: ";
inline constexpr std::string_view ErrorLineEnd = "\n";
// Where a name too long for the line lost its middle.
inline constexpr std::string_view ShortenedMark = "...";
// After the name a line is about, before its words.
inline constexpr std::string_view AfterName = ": ";
// Between an output's name and its input's, when the line names both.
inline constexpr std::string_view OutputOfWords = ", the output of ";
// What a line names when a batch as a whole fails.
inline constexpr char BatchName[] = "--each";

// On standard error, after the word of a command line that is refused.
inline constexpr std::string_view UnknownOptionWords = "not an option; quorvel --help lists them";
// After "-" and the letter.
inline constexpr std::string_view UnknownLetterWords = " is not an option; quorvel --help lists them";
inline constexpr std::string_view NeedsListWords = "needs a LIST: --files-from LIST, or - for standard input";
inline constexpr std::string_view TakesNoValueWords = "takes no value";
inline constexpr std::string_view SecondListWords = "a second list: one --files-from may be given";
inline constexpr std::string_view NullWithoutListWords = "needs --files-from LIST, whose names end in NUL";
inline constexpr std::string_view NameTooManyWords =
    "one name too many: quorvel converts INPUT into OUTPUT; to convert many files in one run, use quorvel --each "
    "FILE...";
inline constexpr std::string_view StandardStreamInBatchWords =
    "standard input or output cannot be one of the files of --each";
inline constexpr std::string_view EachWithoutFileWords = "needs at least one FILE";
inline constexpr std::string_view NoFileWords = "nothing to convert: name an INPUT, or - for standard input";

// After the name of a list that names no file.
inline constexpr std::string_view ListNamesNoFileWords = " names no file";
// On standard error after a damaged text's name, and after "line N: " where
// the damage is on a line.
inline constexpr std::string_view LineWords = "line ";
inline constexpr std::string_view AfterLineNumber = ": ";
inline constexpr std::string_view OutsideAlphabetWords[] = {"character ",
                                                            " of a data line is outside the uuencode alphabet"};
inline constexpr std::string_view ShortLineWords[] = {"a data line holds ", " of the ", " characters its length asks"};
inline constexpr std::string_view NoTerminatorWords = "\"end\" comes before the line that ends the body's data";
inline constexpr std::string_view NoEndWords = "the body's data ends, but \"end\" does not follow";
inline constexpr std::string_view TextEndsWords = "the text ends inside a body, before its last data line and \"end\"";
inline constexpr std::string_view NoBeginLineWords = "no \"begin\" line: not a uuencoded text";
// A begin line's name that is no plain file name, quoted between these:
// "its begin line names "../x"; name the output: quorvel -d PIC.TXT OUTPUT".
inline constexpr std::string_view NameNotPlainWords[] = {"its begin line names \"", "\"; name the output: quorvel -d ",
                                                         " OUTPUT"};
// A text that is no file of the folder its name gives, around its name:
// "is a pipe, a device or a file elsewhere, not a file of its folder; name
// the output: quorvel -d /dev/stdin OUTPUT".
inline constexpr std::string_view NoFolderWords[] = {
    "is a pipe, a device or a file elsewhere, not a file of its folder; name the output: quorvel -d ", " OUTPUT"};
// A second body when OUTPUT is named: its name, and the first's.
inline constexpr std::string_view SecondBodyWords[] = {
    "a second body, \"", "\", after \"", "\": OUTPUT takes one; leave it out to decode each under its own name"};
// In a batch, a body whose name the batch did not check, as the text changed
// after the batch read it.
inline constexpr std::string_view NotCheckedWords[] = {
    "a body, \"", "\", that was not in the text when the batch checked its names; not decoded"};

// On standard error after the name of a file converted in which no line
// began a uuencode body.
inline constexpr std::string_view WithoutHeaderWords =
    "holds no uuencode text (no begin line); only its line ends were rewritten";

// How the standard streams are named on standard error, for "-".
inline constexpr char StandardInputName[] = "standard input";
inline constexpr char StandardOutputName[] = "standard output";

// Why a file failed, when the system gives no words of its own.
inline constexpr std::string_view OverwriteInputWords = "the output would overwrite the input";
inline constexpr std::string_view AnotherRunWords = "the file is locked by another run or program";
inline constexpr std::string_view ForeignEntryWords = "another user's link or file in a shared folder";
inline constexpr std::string_view LinkedInSharedFolderWords =
    "a file of more than one name (a hard link) in a shared folder, which anyone may have linked in; not written";
inline constexpr std::string_view DanglingLinkWords = "a symbolic link to nothing";
inline constexpr std::string_view DirectoryWords = "is a directory";
inline constexpr std::string_view WindowsFolderWords = "is a folder";
inline constexpr std::string_view PatternWithoutEachWords =
    "holds * or ?, a pattern, which only quorvel --each expands";
inline constexpr std::string_view ClosedStreamWords = "names a standard stream that was closed";
inline constexpr std::string_view NameKeepsChangingWords = "the name keeps changing";
inline constexpr std::string_view NameTooLongWords = "the name is too long";
inline constexpr std::string_view NoMatchWords = "no file matches";
inline constexpr std::string_view WouldReplaceFileWords = "exists and is not empty; -f replaces it";
inline constexpr std::string_view UutoolTextWords =
    "is a UUTool text itself, not replaced; to convert several files, use quorvel --each";
inline constexpr std::string_view NoUuencodeTextWords =
    "exists and holds no uuencode text; not replaced (-f replaces it)";
inline constexpr std::string_view UnreadableOutputWords =
    "exists and cannot be read to see whether it holds uuencode text; not replaced (-f replaces it)";
inline constexpr std::string_view EmptiedByRedirectionWords =
    "is empty: a redirection into it emptied it before the run; nothing converted";
inline constexpr std::string_view ReadOnceInBatchWords =
    "is a pipe or device, which can be read only once, and a decoding batch reads each text twice, first for the "
    "names of its bodies; decode it on its own, without --each";
inline constexpr std::string_view EarlierOutputWords = "is a file an earlier file of this run wrote; not replaced";
// For a number that has no words of its own in ExitStatuses.
inline constexpr std::string_view UnlistedFailureWords = "failed";
// Before the words of why the date was not kept.
inline constexpr std::string_view DateNotKeptWords = "the input's date was not kept: ";
// After an output that would overwrite its input: the command that writes
// another, around the input's name.
inline constexpr std::string_view AnotherOutputWords = "; to write another file: quorvel ";
inline constexpr std::string_view AnotherOutputName = " OUTPUT";

// A batch's list that cannot be taken, after the list's name: the words, the
// list's encoding where it has one, the words after it, and the code page
// where one was tried.
inline constexpr std::string_view ListShortOfMemoryWords = "not enough memory for the list of files";
inline constexpr std::string_view ListNameTooLongWords = "a name is too long";
inline constexpr std::string_view ListHoldsNulWords = "holds a NUL byte: do its names end in NUL? then add --null";
inline constexpr std::string_view ListEncodingWords = "is ";
inline constexpr std::string_view ListUnreadableWords =
    " text, which quorvel does not read: save it as UTF-8 or UTF-16";
inline constexpr std::string_view ListCutShortWords = " text that stops halfway through a character";
inline constexpr std::string_view ListNotTextWords = "is neither UTF-8 nor text of code page ";
// The encodings a list may come in, as those words name them.
inline constexpr std::string_view Utf8Name = "UTF-8";
inline constexpr std::string_view Utf16LeName = "UTF-16 LE";
inline constexpr std::string_view Utf16BeName = "UTF-16 BE";
inline constexpr std::string_view Utf32LeName = "UTF-32 LE";
inline constexpr std::string_view Utf32BeName = "UTF-32 BE";

// A batch refused before its first file, on the entry told: "a.txt: its
// output a.uue would replace b.uue, another input", "b.txt: would make b.uue,
// the same file as B.UUE, the output of B.TXT", "a.txt: is named twice".
inline constexpr std::string_view ItsOutputWords = ": its output ";
inline constexpr std::string_view BeforeReplacedWords = " ";
inline constexpr std::string_view WouldReplaceWords = "would replace ";
inline constexpr std::string_view AnotherInputWords = ", another input";
inline constexpr std::string_view TheListWords = ", the list of files";
inline constexpr std::string_view WouldMakeWords = ": would make ";
inline constexpr std::string_view SameFileAsWords = ", the same file as ";
inline constexpr std::string_view SameFileWords = ": the same file as ";
inline constexpr std::string_view NamedTwiceWords = "is named twice";

}  // namespace quorvel
