/*
 * Tells the user what went wrong: for a failed file, a report on the console and then a line on
 * standard error; for other errors, the line alone. The words come from the system's message, the
 * reason's own text or the status table. Files are compared by identity with standard output and
 * error, and a stream that leads into one is silenced, so the comparison has to come before the
 * telling. Words and lines are built in member buffers, which later messages overwrite.
 */
#include "driver/user_streams.h"

#include "common/exit_status.h"
#include "common/user_words.h"
#include "driver/error_line.h"
#include "driver/shown_name.h"
#include "platform/dos_error.h"

#include <cstring>

namespace quorvel {

namespace {

static_assert(DateNotKeptWords.size() <= UserStreams::MostWords, "the date's words fit beside the system's");

// An entry with the number but no words is passed over and the search goes on; a number without
// words gets the fallback.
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
        return OverwriteInputWords;
    case Reason::AnotherRunWritingIt:
        return AnotherRunWords;
    case Reason::ForeignEntry:
        return ForeignEntryWords;
    case Reason::LinkedInSharedFolder:
        return LinkedInSharedFolderWords;
    case Reason::DanglingLink:
        return DanglingLinkWords;
    case Reason::Directory:
        return platform::ThisSystemsWays == platform::UserWays::Windows ? WindowsFolderWords : DirectoryWords;
    case Reason::PatternWithoutEach:
        return PatternWithoutEachWords;
    case Reason::ClosedStream:
        return ClosedStreamWords;
    case Reason::NameKeepsChanging:
        return NameKeepsChangingWords;
    case Reason::NameTooLong:
        return NameTooLongWords;
    case Reason::NoMatch:
        return NoMatchWords;
    case Reason::WouldReplaceFile:
        return WouldReplaceFileWords;
    case Reason::UutoolText:
        return UutoolTextWords;
    case Reason::NoUuencodeText:
        return NoUuencodeTextWords;
    case Reason::UnreadableOutput:
        return UnreadableOutputWords;
    case Reason::EmptiedByRedirection:
        return EmptiedByRedirectionWords;
    case Reason::ReadOnceInBatch:
        return ReadOnceInBatchWords;
    case Reason::EarlierOutput:
        return EarlierOutputWords;
    // Neither has a sentence here: None takes its status number's words, and reason_words builds
    // DateNotKept's text before it would call this.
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
    // Each stream is asked about once, and a failed look is kept too: known stays false and no
    // later file matches that stream.
    if (!look.looked) {
        look.looked = true;
        look.known = system_.stat_stream(stream, look.facts);
    }
    const platform::FileFacts& facts = look.facts;
    // Without an identity on both sides the answer is no, since equal values would then prove
    // nothing.
    return look.known && (facts.kind == platform::FileKind::Regular || facts.kind == platform::FileKind::Pipe) &&
           facts.has_identity && file.has_identity && facts.identity == file.identity;
}

bool UserStreams::silence_if_one_of(const platform::FileFacts& file)
{
    // Both are worked out before either is acted on: output and error may lead into the same file,
    // and a short cut would leave one of them unsilenced.
    const bool output = shares_file(platform::Stream::Output, output_look_, file);
    const bool error = shares_file(platform::Stream::Error, error_look_, file);
    if (output) {
        console_.silence();
    }
    // Once set it stays set: a later file that does not match must not let errors out into an
    // earlier one.
    errors_silenced_ = errors_silenced_ || error;
    return output || error;
}

RunFailure UserStreams::admit_read(const platform::FileFacts& file)
{
    const bool emptied = file.kind == platform::FileKind::Regular && file.size == 0;
    // The comparison stands first so that it silences for a file with bytes too. A regular input
    // of 0 bytes that is standard output's target is refused; one of 10 bytes is admitted with
    // that stream silenced.
    if (silence_if_one_of(file) && emptied) {
        return refusal(platform::dos_error::AccessDenied, FailureSite::OpenInput, Reason::EmptiedByRedirection);
    }
    return NoFailure;
}

void UserStreams::silence_if_named(const char* name)
{
    platform::FileFacts facts;
    if (name != nullptr && !system_.stat_name(name, facts).failed()) {
        (void)silence_if_one_of(facts);
    }
}

// The result may point into system_words_ or date_words_, so it holds only until the next call.
std::string_view UserStreams::reason_words(const RunFailure& failure)
{
    const bool system_told = failure.reason == Reason::None || failure.reason == Reason::DateNotKept;
    if (system_told && failure.system_code != 0) {
        system_.describe_error(failure.system_code, system_words_.data(), system_words_.size());
        fit_after_name(system_words_.data(), platform::ThisSystemsWays);
    } else {
        // Emptied so that words left from an earlier failure are not taken for this one's.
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
    // The words stay readable while the line is built, since that goes into line_, a buffer of its
    // own.
    const std::string_view words = reason_words(failure);
    // An output named after its input needs no second name.
    const bool input_too = of_input != nullptr && std::strcmp(of_input, name) != 0;
    const std::string_view line = build_error_line({{name, true},
                                                    {input_too ? OutputOfWords : std::string_view(), false},
                                                    {input_too ? of_input : "", true},
                                                    {AfterName, false},
                                                    {words, false}},
                                                   line_);
    if (errors_silenced_ && failure.reason == Reason::EmptiedByRedirection) {
        // Standard error is the emptied input: the console, when it is free,
        // says why nothing was converted.
        console_.show(line);
        // show_report has already written the console out, so this line needs a write of its own.
        console_.write_out();
        return;
    }
    write_error_line(line);
}

void UserStreams::tell_overwrite_refused(const RunFailure& failure, const char* name, const char* input)
{
    show_report(failure);
    write_error_line(build_error_line({{name, true},
                                       {AfterName, false},
                                       {reason_words(failure), false},
                                       {AnotherOutputWords, false},
                                       {input, true},
                                       {AnotherOutputName, false}},
                                      line_));
}

// No console report here: shown_status comes this way when the console's own write has failed.
void UserStreams::tell_error_of(const RunFailure& failure, const char* name)
{
    tell_error(name, reason_words(failure));
}

void UserStreams::tell_error(const char* name, std::string_view words)
{
    tell_error_line({{name, true}, {AfterName, false}, {words, false}});
}

// A name made of a, the byte 0x1B and b arrives in three pieces, a, \033 and b, 6 bytes in all;
// AnyRoom keeps it from being cut.
void UserStreams::show_name(std::string_view name)
{
    class OnConsole final : public ShownText {
    public:
        explicit OnConsole(Console& console) : console_(console) {}
        void put(std::string_view text) override { console_.show(text); }

    private:
        Console& console_;
    };
    OnConsole on_console(console_);
    put_shown_name(name, AnyRoom, on_console);
}

void UserStreams::tell_error_line(std::initializer_list<Piece> pieces)
{
    write_error_line(build_error_line(pieces, line_));
}

// tell_failure, tell_overwrite_refused and tell_error_line all send their lines through here, so
// this one test keeps standard error silent.
void UserStreams::write_error_line(std::string_view line)
{
    if (!errors_silenced_) {
        // Standard error has no one else to tell that it failed.
        (void)system_.write_stream(platform::Stream::Error, reinterpret_cast<const unsigned char*>(line.data()),
                                   line.size());
    }
}

}  // namespace quorvel
