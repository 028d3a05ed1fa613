/*
 * Turns the program's arguments into a CommandLine of settings, names and at most one refusal. The
 * function next_word alone decides what kind a word is and whether the word after it is its value;
 * read_command_line passes the word to the taker for that kind, and once no word is left
 * check_names judges the names as a whole. CommandLineNames walks the same arguments through
 * next_word again, so both walks agree on what is a name. The results point into the argument
 * words instead of copying them, so those words must outlive them.
 */
#include "driver/command_line.h"

#include <cstring>
#include <string_view>

namespace quorvel {

namespace {

// Index 0 is skipped. CommandLineNames starts its index_ at the same 1; if the two differed, the
// walks would disagree.
constexpr int FirstWord = 1;
// The first word that asks for the usage text, as DOS tools took it.
constexpr std::string_view UsageRequest = "/?";
// Must stay below the size of first_names (3), because the entry at this index is read back as the
// name that was one too many.
constexpr std::size_t MostNamesOfOneRun = 2;

enum class WordKind {
    Name,
    ShortOptions,
    LongOption,
    EndOfOptions,
    // On Windows, a slash and letters alone.
    Switch,
};

struct Word {
    const char* text = nullptr;
    WordKind kind = WordKind::Name;
    // A long option's value, after its "=" or in the word after it; null: none.
    const char* value = nullptr;
};

// Both option tables lead to these values, so -q and --quiet take the same path through
// take_setting.
enum class Setting { Quiet, KeepDate, Force, Help, Version, Each, FilesFrom, Null, Decode };

struct LongOption {
    std::string_view name;
    Setting setting;
    // Takes a value: after "=", or else the next word whatever it is.
    bool takes_value;
};

// A name must match whole, dashes included: an abbreviation such as --qui is unknown.
constexpr LongOption LongOptions[] = {
    {"--quiet", Setting::Quiet, false},         {"--keep-date", Setting::KeepDate, false},
    {"--force", Setting::Force, false},         {"--help", Setting::Help, false},
    {"--version", Setting::Version, false},     {"--each", Setting::Each, false},
    {"--files-from", Setting::FilesFrom, true}, {"--null", Setting::Null, false},
    {"--decode", Setting::Decode, false},
};

struct ShortOption {
    char letter;
    Setting setting;
};

constexpr ShortOption ShortOptions[] = {
    {'q', Setting::Quiet}, {'k', Setting::KeepDate}, {'f', Setting::Force},
    {'h', Setting::Help},  {'V', Setting::Version},  {'d', Setting::Decode},
};

constexpr char ValueMark = '=';

// A long option's name: the word up to its "=".
std::string_view name_of_long(const char* text)
{
    // The first "=" divides the word, so --files-from=a=b is the option --files-from with the
    // value a=b.
    const char* const value = std::strchr(text, ValueMark);
    return value == nullptr ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(value - text));
}

const LongOption* long_option(std::string_view name)
{
    for (const LongOption& option : LongOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool is_ascii_letter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// A Windows user types a switch as a slash and letters (/q, /help), which no
// name there means: a file at the drive's root is named with its backslash.
// A further separator or any other character (/dir/a.txt, /a.txt) keeps a
// name a name.
bool is_windows_switch(const char* text)
{
    if (platform::ThisSystemsWays != platform::UserWays::Windows || text[0] != '/' || text[1] == '\0') {
        return false;
    }
    for (const char* letter = text + 1; *letter != '\0'; ++letter) {
        if (!is_ascii_letter(*letter)) {
            return false;
        }
    }
    return true;
}

// The next word, and for a long option that takes one, its value.  After
// "--" every word is a name; "-" alone is always one.
bool next_word(const platform::Arguments& arguments, int& index, bool& options_ended, Word& word)
{
    if (index >= arguments.count) {
        return false;
    }
    const char* const text = arguments.values[index++];
    // Assigning the whole word also clears the value left by the word before.
    word = {text, WordKind::Name, nullptr};
    if (!options_ended && is_windows_switch(text)) {
        word.kind = WordKind::Switch;
        return true;
    }
    if (options_ended || text[0] != '-' || text[1] == '\0') {
        return true;
    }
    if (text[1] != '-') {
        word.kind = WordKind::ShortOptions;
        return true;
    }
    if (text[2] == '\0') {
        options_ended = true;
        word.kind = WordKind::EndOfOptions;
        return true;
    }
    word.kind = WordKind::LongOption;
    const std::string_view name = name_of_long(text);
    const LongOption* const option = long_option(name);
    // A name shorter than its word means that an "=" was there. In --files-from=x the name has 12
    // characters, so the value starts at offset 13. For --quiet= the value is empty but not null,
    // which is still refused as a value.
    if (name.size() < std::strlen(text)) {
        word.value = text + name.size() + 1;
    } else if (option != nullptr && option->takes_value && index < arguments.count) {
        word.value = arguments.values[index++];
    }
    return true;
}

void refuse(CommandLine& line, Refusal refusal, const char* word)
{
    // The first refusal stands and later ones are dropped, so the order of the calls decides which
    // one the caller sees.
    if (line.refusal == Refusal::None) {
        line.refusal = refusal;
        line.refused_word = word;
    }
}

void take_setting(CommandLine& line, Setting setting, const Word& word)
{
    switch (setting) {
    case Setting::Quiet:
        line.quiet = true;
        return;
    case Setting::KeepDate:
        line.keep_date = true;
        return;
    case Setting::Force:
        line.force = true;
        return;
    case Setting::Help:
        line.help = true;
        return;
    case Setting::Version:
        line.version = true;
        return;
    case Setting::Each:
        line.each = true;
        return;
    case Setting::Null:
        line.null_names = true;
        return;
    case Setting::Decode:
        line.decode = true;
        return;
    case Setting::FilesFrom:
        // Tested before the value, so once a list is set, another --files-from is a SecondList
        // even if its own value is missing.
        if (line.list != nullptr) {
            refuse(line, Refusal::SecondList, word.text);
        } else if (word.value == nullptr || word.value[0] == '\0') {
            refuse(line, Refusal::NeedsList, word.text);
        } else {
            line.list = word.value;
            // A list makes the run a batch without --each being typed.
            line.each = true;
        }
        return;
    }
}

void take_long_option(CommandLine& line, const Word& word)
{
    const LongOption* const option = long_option(name_of_long(word.text));
    if (option == nullptr) {
        refuse(line, Refusal::UnknownOption, word.text);
    } else if (!option->takes_value && word.value != nullptr) {
        refuse(line, Refusal::TakesNoValue, word.text);
    } else {
        take_setting(line, option->setting, word);
    }
}

// Takes the letters from left to right and stops at the first unknown one: "-qxk" sets quiet,
// refuses x and never looks at k.
void take_short_options(CommandLine& line, const Word& word)
{
    for (const char* letter = word.text + 1; *letter != '\0'; ++letter) {
        const ShortOption* found = nullptr;
        for (const ShortOption& option : ShortOptions) {
            found = option.letter == *letter ? &option : found;
        }
        // A single unknown letter such as "-x" is refused as a whole word; only in a longer group
        // is the letter told apart.
        if (found == nullptr && word.text[2] == '\0') {
            refuse(line, Refusal::UnknownOption, word.text);
            return;
        }
        if (found == nullptr) {
            // Must come before refuse, which changes the refusal tested here. The letter kept then
            // belongs to the word that is kept.
            if (line.refusal == Refusal::None) {
                line.refused_letter = *letter;
            }
            refuse(line, Refusal::UnknownLetter, word.text);
            return;
        }
        take_setting(line, found->setting, word);
    }
}

void take_name(CommandLine& line, const char* name)
{
    // Names after the third are counted but not stored.
    if (static_cast<std::size_t>(line.names) < line.first_names.size()) {
        line.first_names[static_cast<std::size_t>(line.names)] = name;
    }
    ++line.names;
}

// The words that a refusal of the names as a whole points at.
struct OptionWords {
    const char* first = nullptr;
    const char* each = nullptr;
    const char* null = nullptr;

    // Must run after the word has been taken: the first word after which each or null_names is
    // true is the one that set it.
    void note(const CommandLine& line, const Word& word)
    {
        first = first == nullptr && word.kind != WordKind::Name ? word.text : first;
        each = each == nullptr && line.each ? word.text : each;
        null = null == nullptr && line.null_names ? word.text : null;
    }
};

// What the names ask for, once every option is known: help and the version
// are shown whatever names come with them.
void check_names(CommandLine& line, const platform::Arguments& arguments, const OptionWords& words)
{
    if (line.help || line.version) {
        return;
    }
    if (line.null_names && line.list == nullptr) {
        refuse(line, Refusal::NullWithoutList, words.null);
    }
    if (line.each) {
        // The arguments are walked again because the line holds just three names; a "-" typed as
        // the fourth is found here too.
        CommandLineNames names(arguments);
        for (const char* name = names.next(); name != nullptr; name = names.next()) {
            if (is_standard_stream(name)) {
                refuse(line, Refusal::StandardStreamInBatch, name);
            }
        }
        if (line.names == 0 && line.list == nullptr) {
            refuse(line, Refusal::EachWithoutFile, words.each);
        }
        return;
    }
    if (static_cast<std::size_t>(line.names) > MostNamesOfOneRun) {
        refuse(line, Refusal::NameTooMany, line.first_names[MostNamesOfOneRun]);
    } else if (line.names == 0) {
        // The noted word cannot be null here: at least one word was read, and as none was a name,
        // the first was noted.
        refuse(line, Refusal::NoFile, words.first);
    }
}

}  // namespace

bool is_standard_stream(const char* name)
{
    return name[0] == '-' && name[1] == '\0';
}

CommandLine read_command_line(const platform::Arguments& arguments)
{
    CommandLine line;
    // The count is tested first, so no word is read that is not there. The comparison is by text,
    // since UsageRequest is a string_view. Further along the line "/?" is an ordinary name, as "?"
    // is no letter.
    if (arguments.count <= FirstWord || arguments.values[FirstWord] == UsageRequest) {
        line.usage = true;
        return line;
    }
    int index = FirstWord;
    bool options_ended = false;
    OptionWords words;
    Word word;
    // The walk goes on after a refusal, so a later --help is still recorded beside it. "--" needs
    // no branch, since next_word has already set options_ended.
    while (next_word(arguments, index, options_ended, word)) {
        if (word.kind == WordKind::Name) {
            take_name(line, word.text);
        } else if (word.kind == WordKind::ShortOptions) {
            take_short_options(line, word);
        } else if (word.kind == WordKind::LongOption) {
            take_long_option(line, word);
        } else if (word.kind == WordKind::Switch) {
            refuse(line, Refusal::UnknownOption, word.text);
        }
        words.note(line, word);
    }
    // Comes after the last word, because --null may stand before its --files-from and the names
    // are not counted until then.
    check_names(line, arguments, words);
    return line;
}

const char* CommandLineNames::next()
{
    Word word;
    // The index and options_ended_ persist between calls, so a call resumes where the last one
    // stopped. Once the words run out, further calls return null again.
    while (next_word(arguments_, index_, options_ended_, word)) {
        if (word.kind == WordKind::Name) {
            return word.text;
        }
    }
    return nullptr;
}

}  // namespace quorvel
