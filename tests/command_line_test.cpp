// The command line as a Unix tool reads it: each table row the words as
// typed, and what they ask for.
#include "driver/command_line.h"
#include "support/bytes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

// What a command line asks for, as the words that show it: the settings
// given, the names in their order, and the refused word.
struct Asked {
    // Words separated by one space, in the fixed order of the table in asked_by and not as typed:
    // "-kq" gives "quiet keep-date". The list, when there is one, comes last as "list=" and its
    // name.
    std::string settings;
    std::vector<std::string> names;
    // Empty when nothing was refused; otherwise the refusal's text, a colon and the word as typed,
    // such as "unknown option: --frob".
    std::string refused;
};

// EXPECT_EQ compares two Asked through this. A field added to Asked has to be added here too, or
// rows that differ in it alone would still pass.
bool operator==(const Asked& left, const Asked& right)
{
    return left.settings == right.settings && left.names == right.names && left.refused == right.refused;
}

// GoogleTest prints both sides of a failed comparison through this; without it the message would
// show raw bytes. The quotes keep an empty text visible and show where one name ends and the next
// begins.
std::ostream& operator<<(std::ostream& out, const Asked& asked)
{
    out << "settings \"" << asked.settings << "\", names";
    for (const std::string& name : asked.names) {
        out << " \"" << name << "\"";
    }
    return out << ", refused \"" << asked.refused << "\"";
}

// These texts are half of what the table rows expect in their refused field, so a change of
// wording here has to be made in the rows as well.
const char* refusal_name(Refusal refusal)
{
    // With no default label, a compiler that warns about unhandled enumerators can point here when
    // Refusal gains one.
    switch (refusal) {
    case Refusal::None:
        return "";
    case Refusal::UnknownOption:
        return "unknown option";
    case Refusal::UnknownLetter:
        return "unknown letter";
    case Refusal::NeedsList:
        return "needs a list";
    case Refusal::TakesNoValue:
        return "takes no value";
    case Refusal::SecondList:
        return "second list";
    case Refusal::NullWithoutList:
        return "null without a list";
    case Refusal::NameTooMany:
        return "a name too many";
    case Refusal::StandardStreamInBatch:
        return "- in a batch";
    case Refusal::EachWithoutFile:
        return "each without a file";
    case Refusal::NoFile:
        return "no file";
    }
    // Reached only by a value that no case names; it shows up as "?" in the failed comparison.
    return "?";
}

// Reads one command line in two passes, read_command_line for settings and refusal and
// CommandLineNames for the names, checks that the passes agree, and folds both into one Asked. The
// words are taken by value because the program name is put in front of them; the copy holds
// pointers only, so the texts must outlive the call, as the literals in the rows do.
Asked asked_by(std::vector<const char*> words)
{
    // Stands where main finds the program's own name. It must go in before data() is taken below,
    // since an insertion can move the vector's storage and leave the pointer dangling. An empty
    // row thus still passes one word.
    words.insert(words.begin(), "quorvel");
    const platform::Arguments arguments{static_cast<int>(words.size()), words.data()};
    const CommandLine line = read_command_line(arguments);
    Asked asked;
    // The order of the pairs is the order of words in settings, which the rows spell out: "-V -h"
    // expects "help version". A new pair placed in the middle changes the expected text of rows
    // that set flags on both sides of it.
    for (const auto& [set, word] :
         {std::pair{line.usage, "usage"}, std::pair{line.help, "help"}, std::pair{line.version, "version"},
          std::pair{line.quiet, "quiet"}, std::pair{line.keep_date, "keep-date"}, std::pair{line.each, "each"},
          std::pair{line.null_names, "null"}, std::pair{line.decode, "decode"}}) {
        if (set) {
            // The first word goes in bare and later ones bring their own space, so "-qd" builds
            // "quiet" and then "quiet decode".
            asked.settings += asked.settings.empty() ? word : std::string(" ") + word;
        }
    }
    // A null list means none was given. The space in front is unconditional, and the rows that
    // expect a list also expect "each" before it: "--files-from=list" gives "each" and then "each
    // list=list".
    if (line.list != nullptr) {
        asked.settings += std::string(" list=") + line.list;
    }
    if (line.usage) {
        // Nothing else of the line is read.
        return asked;
    }
    // A second, separate walk over the same arguments, ended by a null pointer. It has to skip the
    // word that an option takes as its value: in "--files-from list a" the one name is "a".
    CommandLineNames names(arguments);
    for (const char* name = names.next(); name != nullptr; name = names.next()) {
        asked.names.emplace_back(name);
    }
    // A mismatch here fails the row but does not stop it, so the comparison in the test body still
    // runs and is reported too.
    EXPECT_EQ(line.names, static_cast<int>(asked.names.size())) << "the names counted and the names walked differ";
    // first_names has its own size, which may be more or less than the names walked, so the loop
    // stops at the shorter of the two. The right side is a std::string, so texts are compared and
    // not pointers.
    for (std::size_t index = 0; index < line.first_names.size() && index < asked.names.size(); ++index) {
        EXPECT_EQ(line.first_names[index], asked.names[index]) << "name " << index;
    }
    if (line.refusal != Refusal::None) {
        asked.refused = std::string(refusal_name(line.refusal)) + ": " + line.refused_word;
        // For a group of letters the word alone does not tell which one was refused, so the letter
        // follows it: "-qzk" gives "unknown letter: -qzk (z)".
        if (line.refusal == Refusal::UnknownLetter) {
            asked.refused += std::string(" (") + line.refused_letter + ")";
        }
    }
    return asked;
}

struct CommandLineCase {
    const char* name;
    // The words after the program name, which asked_by adds itself.
    std::vector<const char*> words;
    Asked asked;
};

// Holds no state of its own; both tables below instantiate it and so share one test body.
class CommandLineRead : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRead, AsAUnixToolReadsIt)
{
    EXPECT_EQ(asked_by(GetParam().words), GetParam().asked);
}

using Names = std::vector<std::string>;

// A refusal does not empty the rest of the result: rows still expect the names and the settings
// taken before it. In "-qzk" quiet stays set while the k after the refused z does not count, and
// with four names all four are listed though the third, "u.txt", is the refused one. Where several
// words are wrong, the first is told. Help lifts the limit on names, yet an unknown option beside
// it is still refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRead,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, {"usage", {}, ""}},
        CommandLineCase{"UsageRequest", {"/?", "--frob", "a", "b", "c"}, {"usage", {}, ""}},
        CommandLineCase{"UsageRequestLaterIsAName", {"-q", "/?"}, {"quiet", Names{"/?"}, ""}},
        CommandLineCase{"InputAndOutput", {"in.txt", "out"}, {"", Names{"in.txt", "out"}, ""}},
        CommandLineCase{"ShortOptions", {"-q", "-k", "in.txt"}, {"quiet keep-date", Names{"in.txt"}, ""}},
        CommandLineCase{"GroupedShortOptions", {"-kq", "in.txt"}, {"quiet keep-date", Names{"in.txt"}, ""}},
        CommandLineCase{"LongOptions", {"--quiet", "--keep-date", "in.txt"}, {"quiet keep-date", Names{"in.txt"}, ""}},
        CommandLineCase{"OptionsAfterTheNames", {"in.txt", "out", "-q"}, {"quiet", Names{"in.txt", "out"}, ""}},
        CommandLineCase{
            "DoubleDashEndsTheOptions", {"-k", "--", "-q.TXT", "--help"}, {"keep-date", Names{"-q.TXT", "--help"}, ""}},
        CommandLineCase{"SecondDoubleDashIsAName", {"--", "--", "x"}, {"", Names{"--", "x"}, ""}},
        CommandLineCase{"DashIsAName", {"-", "-"}, {"", Names{"-", "-"}, ""}},
        CommandLineCase{"HelpAnywhere", {"in.txt", "--help"}, {"help", Names{"in.txt"}, ""}},
        CommandLineCase{"ShortHelp", {"-h"}, {"help", {}, ""}},
        CommandLineCase{"HelpWithManyNames", {"--help", "x", "y", "z"}, {"help", Names{"x", "y", "z"}, ""}},
        CommandLineCase{"ShortVersion", {"-V"}, {"version", {}, ""}},
        CommandLineCase{"LowerCaseVIsNoOption", {"-v"}, {"", {}, "unknown option: -v"}},
        CommandLineCase{"Each", {"--each", "a", "-q", "b"}, {"quiet each", Names{"a", "b"}, ""}},
        CommandLineCase{"Decode", {"in.txt", "-d"}, {"decode", Names{"in.txt"}, ""}},
        CommandLineCase{"DecodeLong", {"--decode", "in.txt", "out"}, {"decode", Names{"in.txt", "out"}, ""}},
        CommandLineCase{"DecodeGrouped", {"-qd", "in.txt"}, {"quiet decode", Names{"in.txt"}, ""}},
        CommandLineCase{"DecodeEach", {"-d", "--each", "a", "b"}, {"each decode", Names{"a", "b"}, ""}},
        CommandLineCase{"DecodeAList", {"--files-from", "list", "--decode"}, {"each decode list=list", {}, ""}},
        CommandLineCase{"FilesFromTheNextWord", {"--files-from", "list", "a"}, {"each list=list", Names{"a"}, ""}},
        CommandLineCase{"FilesFromAfterEquals", {"--files-from=list"}, {"each list=list", {}, ""}},
        CommandLineCase{"FilesFromStandardInput", {"--null", "--files-from", "-"}, {"each null list=-", {}, ""}},
        CommandLineCase{"FilesFromTakesAnyWord", {"--files-from", "--quiet"}, {"each list=--quiet", {}, ""}},
        CommandLineCase{"UnknownLongOption", {"--frob", "in.txt"}, {"", Names{"in.txt"}, "unknown option: --frob"}},
        CommandLineCase{"OptionInOtherCase", {"--HELP"}, {"", {}, "unknown option: --HELP"}},
        CommandLineCase{
            "UnknownLetterInAGroup", {"-qzk", "in.txt"}, {"quiet", Names{"in.txt"}, "unknown letter: -qzk (z)"}},
        CommandLineCase{
            "FirstRefusalIsTold", {"--frob", "-x", "in.txt"}, {"", Names{"in.txt"}, "unknown option: --frob"}},
        CommandLineCase{"FirstUnknownLetterIsTold",
                        {"-qz", "-qy", "in.txt"},
                        {"quiet", Names{"in.txt"}, "unknown letter: -qz (z)"}},
        CommandLineCase{"RefusedEvenWithHelp", {"--help", "--frob"}, {"help", {}, "unknown option: --frob"}},
        CommandLineCase{"ValueGivenToAnOptionWithout",
                        {"--quiet=yes", "in.txt"},
                        {"", Names{"in.txt"}, "takes no value: --quiet=yes"}},
        CommandLineCase{"FilesFromWithoutItsList", {"--files-from"}, {"", {}, "needs a list: --files-from"}},
        CommandLineCase{
            "FilesFromWithAnEmptyList", {"--files-from=", "a"}, {"", Names{"a"}, "needs a list: --files-from="}},
        CommandLineCase{
            "SecondList", {"--files-from=a", "--files-from=b"}, {"each list=a", {}, "second list: --files-from=b"}},
        CommandLineCase{"NullWithoutAList",
                        {"-q", "--null", "in.txt"},
                        {"quiet null", Names{"in.txt"}, "null without a list: --null"}},
        CommandLineCase{"ANameTooMany",
                        {"s.txt", "-q", "t.txt", "u.txt", "v.txt"},
                        {"quiet", Names{"s.txt", "t.txt", "u.txt", "v.txt"}, "a name too many: u.txt"}},
        CommandLineCase{"DashInABatch", {"--each", "a", "-"}, {"each", Names{"a", "-"}, "- in a batch: -"}},
        CommandLineCase{"DashWithAList", {"--files-from=list", "-"}, {"each list=list", Names{"-"}, "- in a batch: -"}},
        CommandLineCase{"EachWithoutAFile", {"-q", "--each"}, {"quiet each", {}, "each without a file: --each"}},
        // The word that asked for a batch, not an option after it.
        CommandLineCase{
            "EachWithoutAFileBeforeAnOption", {"--each", "-k"}, {"keep-date each", {}, "each without a file: --each"}},
        // Help is shown whatever else the line asks for, the version too.
        CommandLineCase{"VersionThenHelp", {"-V", "-h"}, {"help version", {}, ""}},
        CommandLineCase{"OptionsWithoutAName", {"-k", "-q"}, {"quiet keep-date", {}, "no file: -k"}},
        CommandLineCase{"DoubleDashAlone", {"--"}, {"", {}, "no file: --"}}),
    CaseName());

// A slash and letters alone is a switch where Windows users type switches so,
// and a name elsewhere; "/?" stays the usage text, and a name with a further
// separator or a dot stays a name everywhere.
#if defined(_WIN32)
constexpr const char* SlashQ = "unknown option: /q";
constexpr const char* SlashHelp = "unknown option: /help";
// What the SlashWord row expects as names: none here, because "/help" is refused as an option and
// so is not a name.
const Names NoNames{};
#else
// Empty means no refusal, which is what asked_by leaves in that case. The first row below also
// tests for this emptiness to choose its names.
constexpr const char* SlashQ = "";
constexpr const char* SlashHelp = "";
const Names NoNames{"/help"};
#endif

// The first row expects "PIC.HQX" alone with "/q" refused on Windows, and both words as names
// elsewhere. The rows from SlashAndAFurtherSeparator on expect the same on both: "/b1" has a digit
// and so is no switch, and after "--" even "/q" is a name.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineRead,
    ::testing::Values(CommandLineCase{"SlashLetterAfterTheInput",
                                      {"PIC.HQX", "/q"},
                                      {"", SlashQ[0] == '\0' ? Names{"PIC.HQX", "/q"} : Names{"PIC.HQX"}, SlashQ}},
                      CommandLineCase{"SlashWord", {"/help"}, {"", NoNames, SlashHelp}},
                      CommandLineCase{"SlashAndAFurtherSeparator", {"/dir/a.txt"}, {"", Names{"/dir/a.txt"}, ""}},
                      CommandLineCase{"SlashAlone", {"/"}, {"", Names{"/"}, ""}},
                      CommandLineCase{"SlashAndADot", {"/a.txt", "/b1"}, {"", Names{"/a.txt", "/b1"}, ""}},
                      CommandLineCase{"SlashLetterAfterTheDoubleDash", {"--", "/q"}, {"", Names{"/q"}, ""}},
                      CommandLineCase{"UsageRequestStays", {"/?", "/q"}, {"usage", {}, ""}}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
