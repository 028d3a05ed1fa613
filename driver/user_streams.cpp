#include "driver/user_streams.h"

#include "common/exit_status.h"
#include "driver/console_texts.h"
#include "platform/dos_error.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

constexpr std::string_view LineStart = "quorvel: ";
constexpr std::string_view AfterName = ": ";
constexpr std::string_view OutputOf = ", the output of ";
// Where a name too long for the line lost its middle.
constexpr std::string_view Shortened = "...";
constexpr char LineEnd = '\n';
// For a number that has no words of its own in ExitStatuses.
constexpr std::string_view UnlistedFailureWords = "failed";
constexpr std::string_view DateNotKeptWords = "the input's date was not kept: ";
// After an output that would overwrite its input: the command that writes
// another, around the input's name.
constexpr std::string_view AnotherOutputWords = "; to write another file: quorvel ";
constexpr std::string_view AnotherOutputName = " OUTPUT";
// A byte that continues a character of UTF-8.
constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationBits = 0x80;
// A name's bytes that would act on a terminal, or show as nothing, are shown
// as escapes of this many bytes: "\033" for a control byte (octal, as the
// shell's $'...' spells it), "\x80" for a byte that is no part of UTF-8.
constexpr std::size_t EscapeSize = 4;
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned OctalDigitBits = 3;
constexpr unsigned OctalDigitMask = 7;
constexpr unsigned HexDigitBits = 4;
constexpr unsigned HexDigitMask = 0xF;
constexpr std::string_view HexDigits = "0123456789abcdef";

static_assert(DateNotKeptWords.size() <= UserStreams::MostWords, "the date's words fit beside the system's");

bool continues_character(unsigned char byte)
{
    return (byte & ContinuationMask) == ContinuationBits;
}

// The lead bytes of UTF-8 and the range of the byte after each, which keeps
// out overlong forms, surrogates and code points past U+10FFFF.
struct LeadRange {
    std::size_t length;
    unsigned char first_lead;
    unsigned char last_lead;
    unsigned char second_low;
    unsigned char second_high;
};
constexpr LeadRange LeadRanges[] = {
    {2, 0xC2, 0xDF, 0x80, 0xBF}, {3, 0xE0, 0xE0, 0xA0, 0xBF}, {3, 0xE1, 0xEC, 0x80, 0xBF}, {3, 0xED, 0xED, 0x80, 0x9F},
    {3, 0xEE, 0xEF, 0x80, 0xBF}, {4, 0xF0, 0xF0, 0x90, 0xBF}, {4, 0xF1, 0xF3, 0x80, 0xBF}, {4, 0xF4, 0xF4, 0x80, 0x8F},
};

// The length of the character of valid UTF-8 that starts text; 0 when its
// first byte starts none.
std::size_t utf8_character_length(const unsigned char* text, std::size_t size)
{
    if (text[0] < ContinuationBits) {
        return 1;
    }
    for (const LeadRange& range : LeadRanges) {
        if (text[0] < range.first_lead || text[0] > range.last_lead) {
            continue;
        }
        if (size < range.length || text[1] < range.second_low || text[1] > range.second_high) {
            return 0;
        }
        for (std::size_t at = 2; at < range.length; ++at) {
            if (!continues_character(text[at])) {
                return 0;
            }
        }
        return range.length;
    }
    return 0;
}

// One character of a name as the line shows it: its bytes, or an escape.
struct ShownCharacter {
    // Bytes of the name it stands for.
    std::size_t length;
    // Bytes it takes on the line.
    std::size_t shown;
    bool escaped;
};

ShownCharacter shown_character(std::string_view name, std::size_t at)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data()) + at;
    const std::size_t length = utf8_character_length(bytes, name.size() - at);
    if (length == 0 || bytes[0] < FirstPrintable || bytes[0] == Delete) {
        return {1, EscapeSize, true};
    }
    return {length, length, false};
}

std::size_t shown_size(std::string_view name)
{
    std::size_t shown = 0;
    for (std::size_t at = 0; at < name.size(); at += shown_character(name, at).length) {
        shown += shown_character(name, at).shown;
    }
    return shown;
}

// "\033" for a control byte, "\x80" for one that is no part of UTF-8.
std::array<char, EscapeSize> escape_of(unsigned char byte)
{
    if (byte < FirstPrintable || byte == Delete) {
        return {'\\', static_cast<char>('0' + (byte >> (2 * OctalDigitBits))),
                static_cast<char>('0' + ((byte >> OctalDigitBits) & OctalDigitMask)),
                static_cast<char>('0' + (byte & OctalDigitMask))};
    }
    return {'\\', 'x', HexDigits[byte >> HexDigitBits], HexDigits[byte & HexDigitMask]};
}

// The line in the room given, filled piece by piece; past the room nothing
// more goes in.
class LineBuilder {
public:
    explicit LineBuilder(UserStreams::LineBytes& line) : line_(line) {}

    void put(std::string_view text)
    {
        const std::size_t count = std::min(text.size(), line_.size() - used_);
        // An empty piece may point nowhere.
        if (count > 0) {
            std::memcpy(line_.data() + used_, text.data(), count);
        }
        used_ += count;
    }

    // The name whole when it fits the share, else its start and its end
    // around the mark, cut between characters; shown safely either way.
    void put_name(std::string_view name, std::size_t share)
    {
        const std::size_t whole = shown_size(name);
        if (whole <= share || share <= Shortened.size()) {
            put_shown(name, std::min(whole, std::max(share, Shortened.size())));
            return;
        }
        const std::size_t kept = share - Shortened.size();
        const std::size_t head_room = kept / 2;
        // The tail starts at the first character after which no more than
        // its room is left.
        const std::size_t tail_from = whole - (kept - head_room);
        std::size_t head = 0;
        std::size_t tail = name.size();
        std::size_t shown = 0;
        for (std::size_t at = 0; at < name.size();) {
            const ShownCharacter character = shown_character(name, at);
            if (shown + character.shown <= head_room) {
                head = at + character.length;
            }
            if (shown >= tail_from) {
                tail = at;
                break;
            }
            shown += character.shown;
            at += character.length;
        }
        // Views of the name, not substr, whose check of its start would bring
        // the C++ library in.
        put_shown({name.data(), head}, head_room);
        put(Shortened);
        put_shown({name.data() + tail, name.size() - tail}, kept - head_room);
    }

    // The name's characters, escaped where they must be, as far as room
    // takes them whole.
    void put_shown(std::string_view name, std::size_t room)
    {
        std::size_t shown = 0;
        for (std::size_t at = 0; at < name.size();) {
            const ShownCharacter character = shown_character(name, at);
            if (shown + character.shown > room) {
                return;
            }
            if (character.escaped) {
                const std::array<char, EscapeSize> escape = escape_of(static_cast<unsigned char>(name[at]));
                put({escape.data(), escape.size()});
            } else {
                put({name.data() + at, character.length});
            }
            shown += character.shown;
            at += character.length;
        }
    }

    [[nodiscard]] std::string_view line() const { return {line_.data(), used_}; }

private:
    UserStreams::LineBytes& line_;
    std::size_t used_ = 0;
};

// "quorvel: ", the pieces and the line end, the words whole: when the names
// leave them no room, each name gets an equal share of what is left.
std::string_view line_of(std::initializer_list<UserStreams::Piece> pieces, UserStreams::LineBytes& room_for_line)
{
    std::size_t fixed = LineStart.size() + 1;
    std::size_t names = 0;
    std::size_t name_bytes = 0;
    for (const UserStreams::Piece& piece : pieces) {
        if (piece.is_name && !piece.text.empty()) {
            ++names;
            name_bytes += shown_size(piece.text);
        } else {
            fixed += piece.text.size();
        }
    }
    constexpr std::size_t LineRoom = UserStreams::LineRoom;
    const std::size_t room = fixed < LineRoom ? LineRoom - fixed : 0;
    const std::size_t share = name_bytes <= room ? room : room / std::max<std::size_t>(names, 1);
    LineBuilder builder(room_for_line);
    builder.put(LineStart);
    for (const UserStreams::Piece& piece : pieces) {
        if (piece.is_name) {
            builder.put_name(piece.text, share);
        } else {
            builder.put(piece.text);
        }
    }
    builder.put(std::string_view(&LineEnd, 1));
    return builder.line();
}

std::string_view words_of_status(int error)
{
    for (const ExitStatus& status : ExitStatuses) {
        if (status.number == error && !status.words.empty()) {
            return status.words;
        }
    }
    return UnlistedFailureWords;
}

std::string_view own_words(Reason reason, int error)
{
    switch (reason) {
    case Reason::WouldOverwriteInput:
        return "the output would overwrite the input";
    case Reason::AnotherRunWritingIt:
        return "the file is locked by another run or program";
    case Reason::ForeignEntry:
        return "another user's link or file in a shared folder";
    case Reason::DanglingLink:
        return "a symbolic link to nothing";
    case Reason::Directory:
        return platform::ThisSystemsWays == platform::UserWays::Windows ? "is a folder" : "is a directory";
    case Reason::PatternWithoutEach:
        return "holds * or ?, a pattern, which only quorvel --each expands";
    case Reason::ClosedStream:
        return "names a standard stream that was closed";
    case Reason::NameKeepsChanging:
        return "the name keeps changing";
    case Reason::NameTooLong:
        return "the name is too long";
    case Reason::NoMatch:
        return "no file matches";
    case Reason::WouldReplaceFile:
        return "exists and is not empty; -f replaces it";
    case Reason::UutoolText:
        return "is a UUTool text itself, not replaced; to convert several files, use quorvel --each";
    case Reason::NoUuencodeText:
        return "exists and holds no uuencode text; not replaced (-f replaces it)";
    case Reason::UnreadableOutput:
        return "exists and cannot be read to see whether it holds uuencode text; not replaced (-f replaces it)";
    case Reason::EmptiedByRedirection:
        return "is empty: a redirection into it emptied it before the run; nothing converted";
    case Reason::DateNotKept:
    case Reason::None:
        break;
    }
    return words_of_status(error);
}

}  // namespace

// Only a file, pipe or FIFO can be changed by what is written to it; a
// terminal or another device never can.
bool UserStreams::shares_file(platform::Stream stream, StreamLook& look, const platform::FileFacts& file)
{
    if (!look.looked) {
        look.looked = true;
        look.known = system_.stream_facts(stream, look.facts);
    }
    const platform::FileFacts& facts = look.facts;
    return look.known && (facts.kind == platform::FileKind::Regular || facts.kind == platform::FileKind::Pipe) &&
           facts.has_identity && file.has_identity && facts.identity == file.identity;
}

bool UserStreams::silence_if_one_of(const platform::FileFacts& file)
{
    const bool output = shares_file(platform::Stream::Output, output_look_, file);
    const bool error = shares_file(platform::Stream::Error, error_look_, file);
    if (output) {
        console_.silence();
    }
    errors_silenced_ = errors_silenced_ || error;
    return output || error;
}

RunFailure UserStreams::admit_read(const platform::FileFacts& file)
{
    const bool emptied = file.kind == platform::FileKind::Regular && file.size == 0;
    if (silence_if_one_of(file) && emptied) {
        return refusal(platform::dos_error::AccessDenied, FailureSite::OpenInput, Reason::EmptiedByRedirection);
    }
    return NoFailure;
}

void UserStreams::silence_if_named(const char* name)
{
    platform::FileFacts facts;
    if (name != nullptr && !system_.look_at_name(name, facts).failed()) {
        (void)silence_if_one_of(facts);
    }
}

std::string_view UserStreams::reason_words(const RunFailure& failure)
{
    const bool system_told = failure.reason == Reason::None || failure.reason == Reason::DateNotKept;
    if (system_told && failure.system_code != 0) {
        system_.describe(failure.system_code, system_words_.data(), system_words_.size());
    } else {
        system_words_[0] = '\0';
    }
    const std::string_view system(system_words_.data());
    if (failure.reason == Reason::DateNotKept) {
        const std::string_view why = system.empty() ? words_of_status(failure.error) : system;
        std::memcpy(date_words_.data(), DateNotKeptWords.data(), DateNotKeptWords.size());
        std::memcpy(date_words_.data() + DateNotKeptWords.size(), why.data(), why.size());
        return {date_words_.data(), DateNotKeptWords.size() + why.size()};
    }
    return system.empty() ? own_words(failure.reason, failure.error) : system;
}

void UserStreams::show_report(const RunFailure& failure)
{
    if (failure.reason == Reason::WouldOverwriteInput) {
        console_.show(WouldOverwriteInputText);
    } else {
        const FailureReport report = format_failure_report(failure.error, failure.site);
        console_.show(std::string_view(reinterpret_cast<const char*>(report.bytes), FailureReportLength));
    }
    // The report first, then the line: a user reading both sees them in order.
    console_.write_out();
}

void UserStreams::tell_failure(const RunFailure& failure, const char* name, const char* of_input)
{
    show_report(failure);
    const std::string_view words = reason_words(failure);
    // An output named after its input needs no second name.
    const bool input_too = of_input != nullptr && std::strcmp(of_input, name) != 0;
    const std::string_view line = line_of({{name, true},
                                           {input_too ? OutputOf : std::string_view(), false},
                                           {input_too ? of_input : "", true},
                                           {AfterName, false},
                                           {words, false}},
                                          line_);
    if (errors_silenced_ && failure.reason == Reason::EmptiedByRedirection) {
        // Standard error is the emptied input: the console, when it is free,
        // says why nothing was converted.
        console_.show(line);
        console_.write_out();
        return;
    }
    write_error_line(line);
}

void UserStreams::tell_overwrite_refused(const RunFailure& failure, const char* name, const char* input)
{
    console_.show(WouldOverwriteInputText);
    console_.write_out();
    write_error_line(line_of({{name, true},
                              {AfterName, false},
                              {reason_words(failure), false},
                              {AnotherOutputWords, false},
                              {input, true},
                              {AnotherOutputName, false}},
                             line_));
}

void UserStreams::tell_error_of(const RunFailure& failure, const char* name)
{
    tell_error(name, reason_words(failure));
}

void UserStreams::tell_error(const char* name, std::string_view words)
{
    tell_error_line({{name, true}, {AfterName, false}, {words, false}});
}

void UserStreams::show_name(std::string_view name)
{
    for (std::size_t at = 0; at < name.size();) {
        const ShownCharacter character = shown_character(name, at);
        if (character.escaped) {
            const std::array<char, EscapeSize> escape = escape_of(static_cast<unsigned char>(name[at]));
            console_.show({escape.data(), escape.size()});
        } else {
            console_.show({name.data() + at, character.length});
        }
        at += character.length;
    }
}

void UserStreams::tell_error_line(std::initializer_list<Piece> pieces)
{
    write_error_line(line_of(pieces, line_));
}

void UserStreams::write_error_line(std::string_view line)
{
    if (!errors_silenced_) {
        // Standard error has no one else to tell that it failed.
        (void)system_.write_stream(platform::Stream::Error, reinterpret_cast<const unsigned char*>(line.data()),
                                   line.size());
    }
}

}  // namespace quorvel
