#pragma once

#include "platform/platform.h"

#include <array>

namespace quorvel {

// What is wrong with a command line that the program will not act on; each
// is refused with "invalid parameter", touching no file.
enum class Refusal {
    None,
    // A word that starts with "-" and is no option, or on Windows a slash and
    // letters alone (/q), a switch that is none: the whole word.
    UnknownOption,
    // A group of letters such as "-qx" with a letter that is no option.
    UnknownLetter,
    // --files-from without its list.
    NeedsList,
    // --quiet=yes and the like.
    TakesNoValue,
    // A second --files-from.
    SecondList,
    NullWithoutList,
    // A third name without --each.
    NameTooMany,
    // "-" among the names of a batch.
    StandardStreamInBatch,
    // --each with no name and no list.
    EachWithoutFile,
    // Options, but no name to convert.
    NoFile,
};

// The command line as a Unix tool reads it: options anywhere before "--",
// short ones alone or grouped ("-qk"), long ones with their value after "="
// or as the next word; every other word a name, "-" the standard stream.
struct CommandLine {
    // "/?" as the whole first argument, or no argument at all: the usage text.
    bool usage = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
    bool keep_date = false;
    // An existing output is replaced whatever it holds.
    bool force = false;
    // -d: the bytes the text carries, not the standard text.
    bool decode = false;
    // --each, or a list of names.
    bool each = false;
    // The list's names end in NUL rather than at line ends.
    bool null_names = false;
    // The list of names to read ("-": standard input), or null.
    const char* list = nullptr;
    int names = 0;
    // The first names, as typed: the input, the output, and one too many.
    std::array<const char*, 3> first_names{};
    Refusal refusal = Refusal::None;
    // The word that is refused, as typed; for UnknownLetter also its letter.
    const char* refused_word = nullptr;
    char refused_letter = '\0';
};

CommandLine read_command_line(const platform::Arguments& arguments);

// Whether a name stands for the standard stream: standard input as the
// input, standard output as the output.
bool is_standard_stream(const char* name);

// The names of the command line, in the order typed, walked again as
// read_command_line walked them.
class CommandLineNames {
public:
    explicit CommandLineNames(const platform::Arguments& arguments) : arguments_(arguments) {}

    // The next name, or null after the last.
    const char* next();

private:
    platform::Arguments arguments_;
    int index_ = 1;
    bool options_ended_ = false;
};

}  // namespace quorvel
