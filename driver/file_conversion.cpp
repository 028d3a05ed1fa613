#include "driver/file_conversion.h"

#include "driver/conversion.h"
#include "driver/file_streams.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "driver/output_thread.h"
#include "platform/dos_error.h"
#include "platform/threads.h"

namespace quorvel {

std::uint64_t second_thread_above = 4 * BlockSize;

namespace {

namespace dos_error = platform::dos_error;

// The input as it is; a directory or a closed standard stream is refused
// before anything else is touched.
bool open_input_file(platform::System& system, const char* name, platform::File& input, platform::FileFacts& facts,
                     RunFailure& failure)
{
    failure.record(system.open_input(name, input), FailureSite::OpenInput);
    if (failure.failed()) {
        return false;
    }
    failure.record(system.look_at(input, facts), FailureSite::OpenInput);
    if (!failure.failed() && facts.placeholder) {
        failure.record(dos_error::InvalidHandle, FailureSite::OpenInput, Reason::ClosedStream);
    }
    if (!failure.failed() && facts.kind == platform::FileKind::Directory) {
        failure.record(dos_error::AccessDenied, FailureSite::OpenInput, Reason::Directory);
    }
    if (failure.failed()) {
        (void)system.close(input, platform::Direction::Reading);
        return false;
    }
    return true;
}

bool concerns_output(const RunFailure& failure)
{
    return failure.site == FailureSite::CreateOutput || failure.site == FailureSite::WriteOutput ||
           failure.site == FailureSite::CloseOutput;
}

bool between_files(const platform::FileFacts& input, const platform::FileFacts& output)
{
    return input.kind == platform::FileKind::Regular && output.kind == platform::FileKind::Regular;
}

// Whether the output is written on a second thread: only between two files
// (a pipe or a device may wait, and the console must be out before that), and
// only for an input that is worth the thread's start.
bool on_second_thread(const platform::FileFacts& input, const platform::FileFacts& output)
{
    return between_files(input, output) && input.size > second_thread_above;
}

void show_all_held(void* console)
{
    static_cast<Console*>(console)->write_out_all();
}

// Everything read and written, in the order of a run: the input closed before
// the output's last block is written.
// shown_before_close: the console written out, as far as it may go, before
// the input is closed; otherwise its caller writes it out when it will.
void convert_and_close(platform::System& system, Conversion& conversion, Console& console, platform::File input,
                       bool shown_before_close, RunFailure& failure)
{
    conversion.run();
    if (shown_before_close) {
        console.write_out();
    }
    if (failure.failed()) {
        (void)system.close(input, platform::Direction::Reading);
    } else {
        failure.record(system.close(input, platform::Direction::Reading), FailureSite::CloseInput);
    }
    conversion.finish();
}

void close_output_after_failure(platform::System& system, platform::File output, const RunFailure& failure)
{
    if (failure.failed() && failure.site != FailureSite::CloseOutput) {
        // Its last blocks are lost, as the report says; closing it loses nothing more.
        (void)system.close(output, platform::Direction::Writing);
    }
}

// One thread reads, recodes and writes, the console out before every call,
// or at the end, as the caller says.
void run_on_one_thread(platform::System& system, Console& console, platform::File input, platform::File output,
                       bool created, ConsoleTiming timing, RunFailure& failure)
{
    if (!created && !empty_output_file(system, output, failure)) {
        (void)system.close(output, platform::Direction::Writing);
        (void)system.close(input, platform::Direction::Reading);
        return;
    }
    FileSource source(system, input, failure);
    FileSink sink(system, output, failure);
    Conversion conversion(source, console, sink, failure, timing);
    convert_and_close(system, conversion, console, input, timing == ConsoleTiming::BeforeEveryCall, failure);
    close_output_after_failure(system, output, failure);
}

// The output emptied and written on a second thread; the console out at its pace.
void run_on_two_threads(platform::System& system, Console& console, platform::File input, OutputThread& thread,
                        platform::File output, RunFailure& failure)
{
    FileSource file_source(system, input, failure);
    PacedSource source(file_source, thread);
    Conversion conversion(source, console, thread, failure, ConsoleTiming::CallersOwn);
    convert_and_close(system, conversion, console, input, true, failure);
    // Ended early: what was handed over is still stored, or its failure told.
    thread.stop();
    close_output_after_failure(system, output, failure);
}

void convert_in_run(platform::System& system, Console& console, platform::File input,
                    const platform::FileFacts& input_facts, platform::File output,
                    const platform::FileFacts& output_facts, bool created, Within within, RunFailure& failure)
{
    if (on_second_thread(input_facts, output_facts)) {
        OutputThread thread(system, output, !created, console, failure);
        if (thread.start()) {
            run_on_two_threads(system, console, input, thread, output, failure);
            return;
        }
    }
    const bool at_end = within == Within::Batch && between_files(input_facts, output_facts);
    run_on_one_thread(system, console, input, output, created,
                      at_end ? ConsoleTiming::CallersOwn : ConsoleTiming::BeforeEveryCall, failure);
}

void run_conversion(platform::System& system, Console& console, platform::File input,
                    const platform::FileFacts& input_facts, platform::File output,
                    const platform::FileFacts& output_facts, bool created, Within within, RunFailure& failure)
{
    if (within == Within::Batch) {
        convert_in_run(system, console, input, input_facts, output, output_facts, created, within, failure);
        return;
    }
    const ShownOnInterrupt shown(console);
    convert_in_run(system, console, input, input_facts, output, output_facts, created, within, failure);
}

}  // namespace

ShownOnInterrupt::ShownOnInterrupt(Console& console)
{
    platform::set_interrupt_hook(show_all_held, &console);
}

ShownOnInterrupt::~ShownOnInterrupt()
{
    platform::set_interrupt_hook(nullptr, nullptr);
}

namespace {

// With the input open: the output opened, taken and converted into.
void convert_into(platform::System& system, UserStreams& streams, platform::File input,
                  const platform::FileFacts& input_facts, const char* name, Within within, RunFailure& failure)
{
    platform::File output{};
    platform::FileFacts output_facts;
    bool created = false;
    if (!open_output_file(system, name, input_facts, output, output_facts, created, failure)) {
        (void)system.close(input, platform::Direction::Reading);
        return;
    }
    streams.silence_if_one_of(output_facts);
    if (!lock_output_file(system, output, output_facts, failure)) {
        (void)system.close(output, platform::Direction::Writing);
        (void)system.close(input, platform::Direction::Reading);
        return;
    }
    run_conversion(system, streams.console(), input, input_facts, output, output_facts, created, within, failure);
}

}  // namespace

RunFailure convert_file(platform::System& system, UserStreams& streams, const char* input_name, const char* output_name,
                        Within within)
{
    RunFailure failure;
    FileName derived;
    const char* name = output_name;
    platform::File input{};
    platform::FileFacts input_facts;
    if (open_input_file(system, input_name, input, input_facts, failure)) {
        streams.silence_if_one_of(input_facts);
        if (name == nullptr && derive_output_name(input_name, derived)) {
            name = derived.c_str();
        }
        if (name == nullptr) {
            failure.record(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong);
            (void)system.close(input, platform::Direction::Reading);
        } else {
            convert_into(system, streams, input, input_facts, name, within, failure);
        }
    }
    if (failure.failed()) {
        streams.tell_failure(failure, concerns_output(failure) && name != nullptr ? name : input_name);
    }
    return failure;
}

}  // namespace quorvel
