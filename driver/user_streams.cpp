#include "driver/user_streams.h"

#include "common/exit_status.h"
#include "driver/console_texts.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvel {

namespace {

constexpr std::string_view LineStart = "quorvel: ";
constexpr std::string_view AfterName = ": ";
constexpr char LineEnd = '\n';
constexpr std::size_t MostWords = 256;
// For a number that has no words of its own in ExitStatuses.
constexpr std::string_view UnlistedFailureWords = "failed";

// Built whole and written at once, so that lines of runs side by side do not
// mix; room for the longest name and the longest words.
std::array<char, LineStart.size() + platform::LongestName + AfterName.size() + MostWords + 1> error_line;
std::array<char, MostWords> system_words;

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
        return "is a directory";
    case Reason::ClosedStream:
        return "names a standard stream that was closed";
    case Reason::NameKeepsChanging:
        return "the name keeps changing";
    case Reason::NameTooLong:
        return "the name is too long";
    case Reason::NoMatch:
        return "no file matches";
    case Reason::UutoolText:
        return "is a UUTool text itself, not replaced; to convert several files, use quorvel --each";
    case Reason::EmptiedByRedirection:
        return "is empty: a redirection into it emptied it before the run; nothing converted";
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

void UserStreams::silence_if_named(const char* name)
{
    platform::FileFacts facts;
    if (!system_.look_at_name(name, facts).failed()) {
        (void)silence_if_one_of(facts);
    }
}

std::string_view UserStreams::reason_words(const RunFailure& failure)
{
    if (failure.reason == Reason::None && failure.system_code != 0) {
        system_.describe(failure.system_code, system_words.data(), system_words.size());
        if (system_words[0] != '\0') {
            return {system_words.data()};
        }
    }
    return own_words(failure.reason, failure.error);
}

void UserStreams::tell_failure(const RunFailure& failure, const char* name)
{
    if (failure.reason == Reason::WouldOverwriteInput) {
        console_.show(WouldOverwriteInputText);
    } else {
        const FailureReport report = format_failure_report(failure.error, failure.site);
        console_.show(std::string_view(reinterpret_cast<const char*>(report.bytes), FailureReportLength));
    }
    // The report first, then the line: a user reading both sees them in order.
    console_.write_out();
    const std::string_view words = reason_words(failure);
    if (errors_silenced_ && failure.reason == Reason::EmptiedByRedirection) {
        // Standard error is the emptied input: the console, when it is free,
        // says why nothing was converted.
        const std::string_view line = error_line_of(name, words);
        console_.show(line);
        console_.write_out();
        return;
    }
    tell_error(name, words);
}

void UserStreams::tell_error(const char* name, std::string_view words)
{
    if (errors_silenced_) {
        return;
    }
    const std::string_view line = error_line_of(name, words);
    system_.write_stream(platform::Stream::Error, reinterpret_cast<const unsigned char*>(line.data()), line.size());
}

std::string_view UserStreams::error_line_of(const char* name, std::string_view words)
{
    std::size_t used = 0;
    const auto put = [&used](std::string_view text) {
        const std::size_t count = std::min(text.size(), error_line.size() - 1 - used);
        std::memcpy(error_line.data() + used, text.data(), count);
        used += count;
    };
    put(LineStart);
    put(name);
    put(AfterName);
    put(words.substr(0, MostWords));
    error_line[used++] = LineEnd;
    return {error_line.data(), used};
}

}  // namespace quorvel
