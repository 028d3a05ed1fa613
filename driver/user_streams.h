#pragma once

#include "common/console.h"
#include "driver/run_failure.h"
#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace quorvel {

// The console's bytes on standard output.
class StandardOutput final : public ConsoleOutput {
public:
    explicit StandardOutput(platform::Streams& streams) : streams_(streams) {}
    void write(const unsigned char* bytes, std::size_t count) override
    {
        const platform::Outcome written = streams_.write_stream(platform::Stream::Output, bytes, count);
        if (!failure_.failed()) {
            failure_ = written;
        }
    }
    [[nodiscard]] platform::Outcome first_failure() const override { return failure_; }

private:
    platform::Streams& streams_;
    platform::Outcome failure_;
};

// What the user sees of a run: the console on standard output, with its
// banner, dots and reports, and on standard error a line naming the file of
// each failure.  Either falls silent once it turns out to be one of the files
// converted, whose bytes it would change.
class UserStreams {
public:
    UserStreams(platform::System& system, Console& console) : system_(system), console_(console) {}

    [[nodiscard]] Console& console() { return console_; }

    // True when either stream is the file.
    bool silence_if_one_of(const platform::FileFacts& file);
    // A file the run reads (an input, the list of a batch), open with these
    // facts: either stream that is it falls silent, and one that the shell
    // emptied by sending a stream into it ("quorvel a.uut > a.uut") is
    // refused, since converting it would only replace a good output with
    // nothing.
    [[nodiscard]] RunFailure admit_read(const platform::FileFacts& file);

    // The same for what the name reaches now, looked at without opening it;
    // nothing for no name (a standard stream, or an output never named).
    void silence_if_named(const char* name);

    // The report on the console, after what it holds, and the line on
    // standard error that names the file; of_input, when not null, is the
    // input whose output the file is, named after it.
    void tell_failure(const RunFailure& failure, const char* name, const char* of_input = nullptr);

    // The same for an output that would overwrite its input, with the command
    // that names another output for it.
    void tell_overwrite_refused(const RunFailure& failure, const char* name, const char* input);
    // The report on the console alone, after what it holds, for a failure
    // whose line the caller tells.
    void show_report(const RunFailure& failure);

    // A line on standard error alone: "quorvel: NAME: words".
    void tell_error(const char* name, std::string_view words);
    // The same with the failure's words, without the console's report.
    void tell_error_of(const RunFailure& failure, const char* name);

    // One piece of a line on standard error: a name the user typed, which is
    // shortened in its middle when the line has no room for it whole, or
    // words, which never are.
    struct Piece {
        std::string_view text;
        bool is_name;
    };
    // "quorvel: " and the pieces, on a line of their own.
    void tell_error_line(std::initializer_list<Piece> pieces);

    // A name on the console, as standard error shows it: its bytes that would
    // act on a terminal as escapes.
    void show_name(std::string_view name);

    // The most bytes of words the system or the program gives for a failure.
    static constexpr std::size_t MostWords = 256;
    // A line is built whole and written at once, so that lines of runs side by
    // side do not mix: room for the longest name the system opens and any
    // words, whole.
    static constexpr std::size_t LineRoom = platform::LongestName + 4 * MostWords;
    using LineBytes = std::array<char, LineRoom>;

private:
    [[nodiscard]] std::string_view reason_words(const RunFailure& failure);
    void write_error_line(std::string_view line);

    platform::System& system_;
    Console& console_;
    bool errors_silenced_ = false;

    // What each stream is, looked at once: a stream stays the file it is.
    struct StreamLook {
        bool looked = false;
        bool known = false;
        platform::FileFacts facts;
    };
    [[nodiscard]] bool shares_file(platform::Stream stream, StreamLook& look, const platform::FileFacts& file);
    StreamLook output_look_;
    StreamLook error_look_;

    LineBytes line_{};
    std::array<char, MostWords> system_words_{};
    // "the input's date was not kept: " and the words of why.
    std::array<char, 2 * MostWords> date_words_{};
};

}  // namespace quorvel
