#include "driver/file_decoding.h"

#include "common/line_text.h"
#include "decode/decode_text.h"
#include "decode/decoded_name.h"
#include "driver/console_texts.h"
#include "driver/conversion.h"
#include "driver/file_conversion.h"
#include "driver/input_file.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "driver/output_thread.h"
#include "driver/processors.h"
#include "platform/dos_error.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

constexpr unsigned DecimalBase = 10;
constexpr unsigned DigitsPerGroup = 3;
constexpr char GroupSeparator = ',';
constexpr std::string_view AfterName = ": ";
constexpr std::string_view AfterLineNumber = ": ";

// A count as a reader of English writes it: 1,204.
class CountText {
public:
    explicit CountText(std::uint64_t count)
    {
        unsigned digits = 0;
        std::size_t at = text_.size();
        do {
            if (digits > 0 && digits % DigitsPerGroup == 0) {
                text_[--at] = GroupSeparator;
            }
            text_[--at] = static_cast<char>('0' + count % DecimalBase);
            count /= DecimalBase;
            ++digits;
        } while (count > 0);
        start_ = at;
    }

    [[nodiscard]] std::string_view text() const { return {text_.data() + start_, text_.size() - start_}; }

private:
    // 20 digits and their 6 separators.
    std::array<char, 26> text_{};
    std::size_t start_ = 0;
};

// A name read from a text, as standard error names it: a name like any
// other, whose bytes that would act on the terminal the streams escape.
std::string_view name_text(const LineText& name)
{
    return {reinterpret_cast<const char*>(name.data()), name.size()};
}

bool is_empty_file(const platform::FileFacts& facts)
{
    return facts.kind == platform::FileKind::Regular && facts.size == 0;
}

// Why a decoded file would not be made, for the line that tells it.
enum class BodyRefusal { None, NameNotPlain, SecondBody };

// Whether a body's file is written on a second thread, as a conversion's
// output is: only between two files, from an input worth the thread's start,
// when the run may use another processor.
bool on_second_thread(const platform::FileFacts& input, const platform::FileFacts& output)
{
    return input.kind == platform::FileKind::Regular && output.kind == platform::FileKind::Regular &&
           input.size > second_thread_above && several_processors_for_run();
}

// Where each body of the text goes: a file made for it and held until its
// "end", or removed when the decoding stops before.  The console's turn
// before each read of the input and each call on a file is this owner's:
// the writer's pace while a second thread writes the file, else every call.
class BodyFiles final : public DecodedFiles, public ConsoleTurn {
public:
    BodyFiles(platform::System& system, UserStreams& streams, const DecodeJob& job, const platform::FileFacts& input)
        : system_(system), streams_(streams), job_(job), input_(input)
    {
    }
    BodyFiles(const BodyFiles&) = delete;
    BodyFiles& operator=(const BodyFiles&) = delete;
    BodyFiles(BodyFiles&&) = delete;
    BodyFiles& operator=(BodyFiles&&) = delete;
    ~BodyFiles() = default;

    void before_call() override;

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
    [[nodiscard]] RunFailure open_file(const BeginLine& begin);
    // Empties the file, on a second thread or on this one.
    [[nodiscard]] RunFailure start_writing();
    [[nodiscard]] ByteSink& sink();
    void tell_refusal();

    platform::System& system_;
    UserStreams& streams_;
    const DecodeJob& job_;
    const platform::FileFacts& input_;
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

bool BodyFiles::name_file(const BeginLine& begin, std::uint64_t line)
{
    name_.assign(begin.name.data, begin.name.size);
    if (bodies_ == 0) {
        first_name_ = name_;
    }
    if (job_.output_name != nullptr) {
        if (bodies_ > 0) {
            return refuse(BodyRefusal::SecondBody, dos_error::InvalidParameter, line);
        }
        return path_.assign(job_.output_name, std::strlen(job_.output_name)) ||
               fail(refusal(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong));
    }
    if (!is_plain_file_name(begin.name, ThisSystemsNameRules)) {
        return refuse(BodyRefusal::NameNotPlain, dos_error::AccessDenied, line);
    }
    // In the input's folder, whatever folder the run is in.
    const std::size_t folder =
        job_.from_standard_input ? 0 : file_name_start(job_.input_name, std::strlen(job_.input_name));
    const bool fits = path_.assign(job_.input_name, folder) &&
                      path_.append(reinterpret_cast<const char*>(begin.name.data), begin.name.size);
    return fits || fail(refusal(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong));
}

// Opened as a conversion's output is, and then never one that holds bytes
// unless -f: judged on the file opened and locked, not on a look before.
RunFailure BodyFiles::open_file(const BeginLine& begin)
{
    output_.emplace(system_);
    OutputFile& output = *output_;
    platform::FileFacts model = input_;
    model.permissions = decoded_permissions(begin.mode);
    const RunFailure opened =
        job_.to_standard_output ? output.open_standard(input_) : output.open(path_.c_str(), model);
    if (opened.failed()) {
        return opened;
    }
    streams_.silence_if_one_of(output.facts());
    if (job_.keep_date) {
        output.keep_date_of(input_);
    }
    const RunFailure locked = output.lock();
    if (locked.failed()) {
        return locked;
    }
    return output.refuse_replacing_any(job_.force);
}

RunFailure BodyFiles::start_writing()
{
    if (on_second_thread(input_, output_->facts())) {
        thread_.emplace(*output_, streams_.console());
        if (thread_->start()) {
            return NoFailure;
        }
        thread_.reset();
    }
    return output_->empty();
}

ByteSink& BodyFiles::sink()
{
    return thread_.has_value() ? static_cast<ByteSink&>(*thread_) : *output_;
}

void BodyFiles::before_call()
{
    if (thread_.has_value()) {
        thread_->before_call();
    } else {
        streams_.console().write_out();
    }
}

bool BodyFiles::begin_file(const BeginLine& begin, std::uint64_t line)
{
    if (!name_file(begin, line)) {
        return false;
    }
    before_call();
    const RunFailure opened = open_file(begin);
    if (opened.failed()) {
        return fail(opened);
    }
    const RunFailure started = start_writing();
    return !started.failed() || fail(started);
}

bool BodyFiles::write_bytes(const unsigned char* bytes, std::size_t count)
{
    if (!thread_.has_value()) {
        before_call();
    }
    const RunFailure written = sink().write_block(bytes, count);
    return !written.failed() || fail(written);
}

bool BodyFiles::end_file()
{
    if (!thread_.has_value()) {
        before_call();
    }
    const RunFailure closed = sink().close();
    thread_.reset();
    output_.reset();
    ++bodies_;
    return !closed.failed() || fail(closed);
}

// What a second thread still holds is stored, or its failure told, before
// the file goes.
RunFailure BodyFiles::give_up(const RunFailure& stopped)
{
    RunFailure told = stopped;
    if (thread_.has_value()) {
        told = thread_->stop(stopped);
        thread_.reset();
    }
    if (!output_.has_value()) {
        return told;
    }
    const RunFailure removed = output_->remove_made();
    output_.reset();
    return first_failure(told, removed);
}

void BodyFiles::tell_refusal()
{
    const CountText line(refusal_line_);
    const std::string_view name = name_text(name_);
    streams_.show_report(failure_);
    if (refusal_ == BodyRefusal::NameNotPlain) {
        streams_.tell_error_line({{job_.input_name, true},
                                  {AfterName, false},
                                  {NameNotPlainWords[0], false},
                                  {name, true},
                                  {NameNotPlainWords[1], false},
                                  {job_.input_name, true},
                                  {NameNotPlainWords[2], false}});
        return;
    }
    streams_.tell_error_line({{job_.input_name, true},
                              {AfterName, false},
                              {LineWords, false},
                              {line.text(), false},
                              {AfterLineNumber, false},
                              {SecondBodyWords[0], false},
                              {name, true},
                              {SecondBodyWords[1], false},
                              {name_text(first_name_), true},
                              {SecondBodyWords[2], false}});
}

void BodyFiles::tell_failure()
{
    if (refusal_ != BodyRefusal::None) {
        tell_refusal();
        return;
    }
    const bool of_output = failure_.site != FailureSite::ReadInput && failure_.site != FailureSite::OpenInput &&
                           failure_.site != FailureSite::CloseInput && path_.size() > 0;
    streams_.tell_failure(failure_, of_output ? file_name() : job_.input_name, of_output ? job_.input_name : nullptr);
}

// The line that tells what is wrong with a damaged text.
void tell_damage(UserStreams& streams, const char* input_name, const Damage& damage)
{
    const CountText line(damage.line);
    const bool on_line = damage.line != 0;
    const std::string_view line_words = on_line ? LineWords : std::string_view();
    const std::string_view line_number = on_line ? line.text() : std::string_view();
    const std::string_view line_end = on_line ? AfterLineNumber : std::string_view();
    switch (damage.kind) {
    case DamageKind::OutsideAlphabet: {
        const CountText column(damage.column);
        streams.tell_error_line({{input_name, true},
                                 {AfterName, false},
                                 {line_words, false},
                                 {line_number, false},
                                 {line_end, false},
                                 {OutsideAlphabetWords[0], false},
                                 {column.text(), false},
                                 {OutsideAlphabetWords[1], false}});
        return;
    }
    case DamageKind::ShortLine: {
        const CountText held(damage.held);
        const CountText asked(damage.asked);
        streams.tell_error_line({{input_name, true},
                                 {AfterName, false},
                                 {line_words, false},
                                 {line_number, false},
                                 {line_end, false},
                                 {ShortLineWords[0], false},
                                 {held.text(), false},
                                 {ShortLineWords[1], false},
                                 {asked.text(), false},
                                 {ShortLineWords[2], false}});
        return;
    }
    case DamageKind::NoTerminator:
    case DamageKind::NoEnd:
    case DamageKind::TextEnds:
    case DamageKind::NoBeginLine:
    case DamageKind::None:
        break;
    }
    const std::string_view words = damage.kind == DamageKind::NoTerminator ? NoTerminatorWords
                                   : damage.kind == DamageKind::NoEnd      ? NoEndWords
                                   : damage.kind == DamageKind::TextEnds   ? TextEndsWords
                                                                           : NoBeginLineWords;
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {line_words, false},
                             {line_number, false},
                             {line_end, false},
                             {words, false}});
}

RunFailure open_input(UserStreams& streams, const DecodeJob& job, InputFile& input)
{
    const RunFailure opened = job.from_standard_input ? input.open_standard() : input.open(job.input_name);
    if (opened.failed()) {
        return opened;
    }
    if (streams.silence_if_one_of(input.facts()) && is_empty_file(input.facts())) {
        // "quorvel -d a.txt > a.txt": the shell emptied the text before the run.
        return refusal(dos_error::AccessDenied, FailureSite::OpenInput, Reason::EmptiedByRedirection);
    }
    return NoFailure;
}

struct Decoded {
    DecodeResult result;
    platform::Outcome read;
};

Decoded decode_open_input(UserStreams& streams, InputFile& input, BodyFiles& files, ConsoleTurn& turn, bool in_batch)
{
    // A batch shows the console on Ctrl-C for all its files.
    std::optional<ShownOnInterrupt> shown;
    if (!in_batch) {
        shown.emplace(streams.console());
    }
    TurnFirstSource source(input, turn);
    InputReader reader(source);
    Recoder recoder(streams.console());
    TextDecoding decoding(reader, recoder, files);
    Decoded decoded;
    decoded.result = decoding.run();
    decoded.read = reader.read_outcome();
    return decoded;
}

// The console of a run that shows nothing.
class NoConsoleOutput final : public ConsoleOutput {
public:
    void write(const unsigned char* /*bytes*/, std::size_t /*count*/) override {}
};

// Each body's name, in the input's folder, to the names; nothing written.
class NamesOnly final : public DecodedFiles {
public:
    NamesOnly(const char* input_name, DecodedNames& names) : input_name_(input_name), names_(names) {}

    bool begin_file(const BeginLine& begin, std::uint64_t /*line*/) override
    {
        if (!is_plain_file_name(begin.name, ThisSystemsNameRules)) {
            return true;
        }
        const std::size_t folder = file_name_start(input_name_, std::strlen(input_name_));
        FileName path;
        if (!path.assign(input_name_, folder) ||
            !path.append(reinterpret_cast<const char*>(begin.name.data), begin.name.size)) {
            return true;
        }
        room_ = names_.take(path.c_str(), path.size());
        return room_;
    }
    bool write_bytes(const unsigned char* /*bytes*/, std::size_t /*count*/) override { return true; }
    bool end_file() override { return true; }

    [[nodiscard]] bool room() const { return room_; }

private:
    const char* input_name_;
    DecodedNames& names_;
    bool room_ = true;
};

}  // namespace

bool find_decoded_names(platform::System& system, const char* input_name, DecodedNames& names)
{
    InputFile input(system);
    if (input.open(input_name).failed()) {
        return true;
    }
    NoConsoleOutput nothing;
    Console silent(nothing);
    NamesOnly found(input_name, names);
    InputReader reader(input);
    Recoder recoder(silent);
    TextDecoding decoding(reader, recoder, found);
    (void)decoding.run();
    return found.room();
}

RunFailure decode_file(platform::System& system, UserStreams& streams, const DecodeJob& job)
{
    if (job.to_standard_output) {
        // Standard output is the output, whatever the shell made of it: not
        // even a report may land there.
        streams.console().silence();
    }
    InputFile input(system);
    const RunFailure opened = open_input(streams, job, input);
    if (opened.failed()) {
        // Nothing has gone out yet: the names are looked at, without opening,
        // before the first console byte.  A batch has looked at them all.
        if (!job.in_batch) {
            streams.silence_if_named(job.from_standard_input ? nullptr : job.input_name);
            streams.silence_if_named(job.to_standard_output ? nullptr : job.output_name);
        }
        streams.tell_failure(opened, job.input_name);
        return opened;
    }
    BodyFiles files(system, streams, job, input.facts());
    const Decoded decoded = decode_open_input(streams, input, files, files, job.in_batch);
    files.before_call();
    switch (decoded.result.stop) {
    case DecodeStop::Decoded: {
        const RunFailure closed = input.close();
        if (closed.failed()) {
            streams.tell_failure(closed, job.input_name);
        }
        return closed;
    }
    case DecodeStop::Damaged: {
        const RunFailure damaged = refusal(dos_error::InvalidData, FailureSite::ReadInput, Reason::None);
        const RunFailure failure = files.give_up(damaged);
        streams.show_report(failure);
        tell_damage(streams, job.input_name, decoded.result.damage);
        return failure;
    }
    case DecodeStop::ReadFailed: {
        const RunFailure failure = files.give_up(at_site(decoded.read, FailureSite::ReadInput));
        streams.tell_failure(failure, job.input_name);
        return failure;
    }
    case DecodeStop::FilesFailed:
        break;
    }
    const RunFailure failure = files.give_up(files.failure());
    files.tell_failure();
    return failure;
}

}  // namespace quorvel
