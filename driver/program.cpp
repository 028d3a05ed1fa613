#include "driver/program.h"

#include "common/console.h"
#include "common/dos_error.h"
#include "common/failure.h"
#include "driver/console_texts.h"
#include "driver/conversion.h"
#include "driver/file_streams.h"
#include "driver/output_name.h"
#include "platform/platform.h"

#include <cstring>

namespace quorvel {

namespace {

constexpr int InputArgument = 1;
static_assert(BannerText.size() + AfterBanner.size() <= Console::HeldBytes,
              "the banner must wait in the console until the files are compared with standard output");
constexpr int OutputArgument = 2;

bool first_argument_is(int argument_count, const char* const* arguments, std::string_view request)
{
    return argument_count > InputArgument && arguments[InputArgument] == request;
}

bool asks_for_usage(int argument_count, const char* const* arguments)
{
    return argument_count <= InputArgument || first_argument_is(argument_count, arguments, UsageRequest) ||
           first_argument_is(argument_count, arguments, HelpRequest);
}

[[noreturn]] void refuse_overwriting_input(Console& console)
{
    console.show(WouldOverwriteInputText);
    end_process(dos_error::AccessDenied);
}

void check_not_input(const platform::FileIdentity& output, const platform::FileIdentity& input, Console& console)
{
    if (output == input) {
        refuse_overwriting_input(console);
    }
}

// Standard output may have been sent by the shell into the very file being read
// or written; the console's texts would then change the input or corrupt the
// output, so there are none.
void silence_console_if_it_is(const platform::FileIdentity& file, Console& console)
{
    platform::FileIdentity standard_output{};
    if (platform::console_identity(standard_output) && standard_output == file) {
        console.silence();
    }
}

// The second argument as it stands, or else the name derived from the input's,
// kept in derived.
const char* decide_output_name(int argument_count, const char* const* arguments, FileName& derived)
{
    if (argument_count > OutputArgument) {
        return arguments[OutputArgument];
    }
    if (!derive_output_name(arguments[InputArgument], derived)) {
        report_failure(dos_error::PathNotFound, FailureSite::CreateOutput);
    }
    return derived.c_str();
}

// Creating the output must never empty the input, whatever name reaches it: the
// same name twice, another path, a link, or a name that differs only in case on
// a file system that ignores case.  The name is checked before it is opened, and
// the opened file again before it is emptied, in case the name changed between.
platform::File create_output(const char* name, platform::File input, const platform::FileIdentity& input_identity,
                             Console& console)
{
    platform::FileIdentity existing{};
    if (platform::identity_of_name(name, existing)) {
        check_not_input(existing, input_identity, console);
    }
    const platform::File output = platform::open_output(name, input);
    const platform::FileIdentity output_identity = platform::identity_of(output, FailureSite::CreateOutput);
    check_not_input(output_identity, input_identity, console);
    silence_console_if_it_is(output_identity, console);
    platform::lock_output(output);
    platform::empty_output(output);
    return output;
}

}  // namespace

int run_program(int argument_count, const char* const* arguments)
{
    Console& console = process_console();
    if (asks_for_usage(argument_count, arguments)) {
        console.show(UsageText);
        console.show(BannerText);
        return 0;
    }
    if (first_argument_is(argument_count, arguments, VersionRequest)) {
        console.show(BannerText);
        console.show(LicenceText);
        return 0;
    }
    // Held, not yet written: standard output may turn out to be one of the files.
    console.show(BannerText);
    console.show(AfterBanner);

    const platform::File input = platform::open_input(arguments[InputArgument]);
    const platform::FileIdentity input_identity = platform::identity_of(input, FailureSite::OpenInput);
    silence_console_if_it_is(input_identity, console);
    FileName derived_name;
    const char* output_name = decide_output_name(argument_count, arguments, derived_name);
    const platform::File output = create_output(output_name, input, input_identity, console);

    FileSource source(input);
    FileSink sink(output);
    Conversion conversion(source, console, sink);
    conversion.run();
    console.write_out();
    platform::close_file(input, FailureSite::CloseInput);
    conversion.finish();
    console.show(AfterProgress);
    return 0;
}

}  // namespace quorvel
