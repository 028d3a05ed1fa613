#include "driver/file_conversion.h"

#include "common/exit_status.h"
#include "common/user_words.h"
#include "driver/conversion.h"
#include "driver/dot_ledger.h"
#include "driver/input_file.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "driver/output_thread.h"
#include "driver/processors.h"
#include "platform/dos_error.h"
#include "platform/threads.h"

#include <cstdint>
#include <optional>

namespace quorvel {

namespace {

// What a shell's redirection gives a new file, before the user's mask.
constexpr std::uint32_t NewFilePermissions = 0666;

// A new output takes the input's permissions, so that a private file does not
// give a readable one; a pipe or a device has none of a file's to pass on.
platform::FileFacts permissions_model(const platform::FileFacts& input)
{
    platform::FileFacts model = input;
    if (input.kind != platform::FileKind::Regular) {
        model.permissions = NewFilePermissions;
    }
    return model;
}

bool concerns_output(const RunFailure& failure)
{
    return failure.site == FailureSite::CreateOutput || failure.site == FailureSite::WriteOutput ||
           failure.site == FailureSite::CloseOutput;
}

void show_all_held(void* console)
{
    static_cast<Console*>(console)->write_out_all();
}

// Both files opened, compared with the user's streams, and the output taken.
RunFailure open_files(UserStreams& streams, FileJob& job, const char* output_name, InputFile& input, OutputFile& output)
{
    const RunFailure input_opened = job.from_standard_input ? input.open_standard() : input.open(job.input_name);
    if (input_opened.failed()) {
        return input_opened;
    }
    const RunFailure admitted = streams.admit_read(input.facts());
    if (admitted.failed()) {
        return admitted;
    }
    if (output_name == nullptr) {
        return refusal(platform::dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong);
    }
    const RunFailure output_opened = job.to_standard_output
                                         ? output.open_standard(input.facts())
                                         : output.open(output_name, permissions_model(input.facts()), job.found);
    if (output_opened.failed()) {
        return output_opened;
    }
    if (job.keep_date) {
        output.keep_date_of(input.facts());
    }
    streams.silence_if_one_of(output.facts());
    const RunFailure locked = output.lock();
    if (locked.failed()) {
        return locked;
    }
    if (job.earlier != nullptr && !job.earlier->admits(0, output.facts(), output.made_new())) {
        return refusal(platform::dos_error::AccessDenied, FailureSite::CreateOutput, Reason::EarlierOutput);
    }
    return output.refuse_replacing(job.force);
}

// Converts the open input into the open output and closes both, in the order
// of a run: the input before the output's last block is written, the output
// last, once a second thread, if one writes it, has stored all it was handed.
// One function from the choice of threads to the close, so that the close,
// which may wait too, comes after the console's turn on every path.
FileResult convert_open_files(Console& console, InputFile& input, OutputFile& output, bool in_batch,
                              RunSettings& settings)
{
    const bool at_callers_turn = in_batch && between_files(input.facts(), output.facts());
    DotLedger ledger(console, at_callers_turn ? ConsoleTurns::AtTheCallersTurn : ConsoleTurns::BeforeEveryCall);
    // Made only when used: its ring is large, and a batch converts many small files.
    std::optional<OutputThread> thread;
    ByteSink* sink = &output;
    if (on_second_thread(input.facts(), output.facts(), settings) &&
        ledger.start_writing_on(thread.emplace(output, *settings.threads))) {
        sink = &*thread;
    } else {
        const RunFailure emptied = output.truncate();
        if (emptied.failed()) {
            return {emptied};
        }
    }
    Conversion conversion(input, *sink, console, ledger);
    RunFailure failure = conversion.run();
    ledger.before_wait();
    failure = first_failure(failure, input.close());
    if (!failure.failed()) {
        failure = conversion.finish();
    }
    // Ended early: what was handed over is still stored, or its failure told.
    failure = ledger.stop_thread(failure);
    ledger.before_wait();
    if (!failure.failed()) {
        failure = output.close();
    }
    return {failure, !conversion.saw_header_line()};
}

}  // namespace

bool between_files(const platform::FileFacts& input, const platform::FileFacts& output)
{
    return input.kind == platform::FileKind::Regular && output.kind == platform::FileKind::Regular;
}

bool on_second_thread(const platform::FileFacts& input, const platform::FileFacts& output, RunSettings& settings)
{
    return between_files(input, output) && input.size > settings.second_thread_above &&
           several_processors_for_run(settings.processors);
}

ShownOnInterrupt::ShownOnInterrupt(Console& console)
{
    platform::set_interrupt_hook(show_all_held, &console);
}

ShownOnInterrupt::~ShownOnInterrupt()
{
    platform::set_interrupt_hook(nullptr, nullptr);
}

void tell_if_without_header(UserStreams& streams, const FileResult& result, const char* input_name)
{
    if (!result.failure.failed() && result.without_header) {
        streams.console().write_out();
        streams.tell_error(input_name, WithoutHeaderWords);
    }
}

FileResult convert_file(platform::System& system, UserStreams& streams, FileJob& job, RunSettings& settings)
{
    if (job.to_standard_output) {
        // Standard output is the output, whatever the shell made of it: not
        // even a report may land there.
        streams.console().silence();
    }
    FileName derived;
    const char* output_name = job.output_name;
    if (output_name == nullptr && derive_output_name(job.input_name, derived)) {
        output_name = derived.c_str();
    }
    // The input is closed first when the conversion gives up: the order of a run.
    OutputFile output(system);
    InputFile input(system);
    FileResult result{open_files(streams, job, output_name, input, output)};
    if (!result.failure.failed() && job.in_batch) {
        result = convert_open_files(streams.console(), input, output, true, settings);
    } else if (!result.failure.failed()) {
        const ShownOnInterrupt shown(streams.console());
        result = convert_open_files(streams.console(), input, output, false, settings);
    }
    const RunFailure& failure = result.failure;
    if (failure.error == platform::dos_error::BrokenPipe && failure.site == FailureSite::WriteOutput) {
        // The output's reader has gone, as a filter's does at the end of a
        // pipeline it no longer needs: no failure to tell, and no use going on.
        streams.console().write_out();
        platform::end_on_broken_pipe(exit_status::BrokenPipe);
    }
    if (failure.failed() && !job.in_batch) {
        // Nothing has gone out yet when a file cannot be opened, and the file
        // that was not may still be what a stream is sent into: the names are
        // looked at, without opening, before the first console byte.  A batch
        // has looked at all its names before its first file.  Not before the
        // files are opened: on Windows a look at a pipe's name would take the
        // one connection it offers.
        streams.silence_if_named(job.from_standard_input ? nullptr : job.input_name);
        streams.silence_if_named(job.to_standard_output ? nullptr : output_name);
    }
    const bool names_another_output = !job.in_batch && !job.from_standard_input && !job.to_standard_output;
    if (failure.reason == Reason::WouldOverwriteInput && names_another_output && output_name != nullptr) {
        streams.tell_overwrite_refused(failure, output_name, job.input_name);
    } else if (failure.failed()) {
        // In a batch the user typed the input alone: an output is told with it.
        const bool of_output = concerns_output(failure) && output_name != nullptr;
        streams.tell_failure(failure, of_output ? output_name : job.input_name,
                             of_output && job.in_batch ? job.input_name : nullptr);
    }
    return result;
}

}  // namespace quorvel
