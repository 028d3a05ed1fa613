#include "driver/file_conversion.h"

#include "driver/conversion.h"
#include "driver/file_streams.h"
#include "driver/output_file.h"
#include "driver/output_name.h"
#include "platform/dos_error.h"

namespace quorvel {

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

// Everything read and written, in the order of a run: the input closed before
// the output's last block is written.
void run_conversion(platform::System& system, Console& console, platform::File input, platform::File output,
                    RunFailure& failure)
{
    FileSource source(system, input, failure);
    FileSink sink(system, output, failure);
    Conversion conversion(source, console, sink, failure);
    conversion.run();
    console.write_out();
    if (failure.failed()) {
        (void)system.close(input, platform::Direction::Reading);
    } else {
        failure.record(system.close(input, platform::Direction::Reading), FailureSite::CloseInput);
    }
    conversion.finish();
    if (failure.failed() && failure.site != FailureSite::CloseOutput) {
        // Its last blocks are lost, as the report says; closing it loses nothing more.
        (void)system.close(output, platform::Direction::Writing);
    }
}

}  // namespace

RunFailure convert_file(platform::System& system, UserStreams& streams, const char* input_name, const char* output_name)
{
    RunFailure failure;
    FileName derived;
    const char* name = output_name;
    platform::File input{};
    platform::File output{};
    platform::FileFacts input_facts;
    platform::FileFacts output_facts;
    if (open_input_file(system, input_name, input, input_facts, failure)) {
        streams.silence_if_one_of(input_facts);
        if (name == nullptr && derive_output_name(input_name, derived)) {
            name = derived.c_str();
        }
        if (name == nullptr) {
            failure.record(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong);
            (void)system.close(input, platform::Direction::Reading);
        } else if (!open_output_file(system, name, input, input_facts, output, output_facts, failure)) {
            (void)system.close(input, platform::Direction::Reading);
        } else {
            streams.silence_if_one_of(output_facts);
            if (claim_output_file(system, output, failure)) {
                run_conversion(system, streams.console(), input, output, failure);
            } else {
                (void)system.close(output, platform::Direction::Writing);
                (void)system.close(input, platform::Direction::Reading);
            }
        }
    }
    if (failure.failed()) {
        streams.tell_failure(failure, concerns_output(failure) && name != nullptr ? name : input_name);
    }
    return failure;
}

}  // namespace quorvel
