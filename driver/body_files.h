#pragma once

#include "common/line_text.h"
#include "common/user_words.h"
#include "decode/decode_text.h"
#include "driver/dot_ledger.h"
#include "driver/file_decoding.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "driver/output_thread.h"
#include "driver/run_settings.h"

#include <cstdint>
#include <optional>

namespace quorvel {

// Why a decoded file would not be made, for the line that tells it.
enum class BodyRefusal {
    None,
    NameNotPlain,
    SecondBody,
    // In a batch, a name the batch did not check: the text changed since it
    // was read for its names.
    NotChecked,
    // A name from the text, when the text is no file of the folder its name
    // gives: a pipe, a device or a stream's name such as /dev/stdin.
    NoFolder,
};

// Where each body of the text goes: a file made for it and held until its
// "end", or removed when the decoding stops before.  Its ledger keeps the
// console's dots for the whole text, each body's blocks entered in it.
class BodyFiles final : public DecodedFiles {
public:
    BodyFiles(platform::System& system, UserStreams& streams, const DecodeJob& job, const platform::FileFacts& input,
              RunSettings& settings)
        : system_(system), streams_(streams), job_(job), input_(input), settings_(settings),
          ledger_(streams.console(), ConsoleTurns::BeforeEveryCall)
    {
    }
    BodyFiles(const BodyFiles&) = delete;
    BodyFiles& operator=(const BodyFiles&) = delete;
    BodyFiles(BodyFiles&&) = delete;
    BodyFiles& operator=(BodyFiles&&) = delete;
    ~BodyFiles() = default;

    // Before a call that may wait: the console's turn.
    void before_wait() { ledger_.before_wait(); }

    bool begin_file(const BeginLine& begin, std::uint64_t line) override;
    bool write_bytes(const unsigned char* bytes, std::size_t count) override;
    bool end_file() override;

    // The decoding stopped: the file of the body it was in, if any, removed.
    // The first failure of the two is the one told.
    [[nodiscard]] RunFailure give_up(const RunFailure& stopped);

    [[nodiscard]] const RunFailure& failure() const { return failure_; }

    // Tells the failure of a call on the files.
    void tell_failure();

    // The name of the file the current body goes to, as the user is told it.
    [[nodiscard]] const char* file_name() const { return job_.to_standard_output ? StandardOutputName : path_.c_str(); }

private:
    bool fail(const RunFailure& failure)
    {
        failure_ = failure;
        return false;
    }
    bool refuse(BodyRefusal why, int error, std::uint64_t line)
    {
        refusal_ = why;
        refusal_line_ = line;
        return fail(refusal(error, FailureSite::CreateOutput, Reason::None));
    }
    // The name of the body's file, from OUTPUT or from its begin line.
    bool name_file(const BeginLine& begin, std::uint64_t line);
    // Whether the text is a file of the folder its name gives (the name's
    // first folder bytes), so that its bodies may go beside it.
    [[nodiscard]] bool is_file_of_its_folder(std::size_t folder) const;
    [[nodiscard]] RunFailure open_file(const BeginLine& begin);
    // Empties the file, on a second thread or on this one.
    [[nodiscard]] RunFailure start_writing();
    [[nodiscard]] ByteSink& sink();
    void tell_refusal();

    platform::System& system_;
    UserStreams& streams_;
    const DecodeJob& job_;
    const platform::FileFacts& input_;
    RunSettings& settings_;
    DotLedger ledger_;
    std::optional<OutputFile> output_;
    std::optional<OutputThread> thread_;
    FileName path_;
    std::uint64_t bodies_ = 0;
    // The begin line's names, of the first body and of the current one.
    LineText first_name_;
    LineText name_;
    RunFailure failure_;
    BodyRefusal refusal_ = BodyRefusal::None;
    std::uint64_t refusal_line_ = 0;
};

}  // namespace quorvel
