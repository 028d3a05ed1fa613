#include "driver/program.h"

#include "common/console.h"
#include "common/dos_error.h"
#include "common/failure.h"
#include "common/files.h"
#include "driver/console_texts.h"
#include "driver/conversion.h"
#include "driver/output_name.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr int InterruptedStatus = 255;
constexpr int InputArgument = 1;
constexpr int OutputArgument = 2;

extern "C" void end_on_interrupt(int /*signal*/)
{
    ::_exit(InterruptedStatus);
}

void handle_signal(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Cannot fail for these signals and handlers.
    (void)::sigaction(signal_number, &action, nullptr);
}

// Ctrl-C ends the run at once and quietly.  A file-size limit must show as a
// short write rather than kill the process, and a console that goes away must
// not cut the output file short.
void install_signal_handling()
{
    handle_signal(SIGINT, end_on_interrupt);
    handle_signal(SIGXFSZ, SIG_IGN);
    handle_signal(SIGPIPE, SIG_IGN);
}

bool asks_for_usage(int argument_count, const char* const* arguments)
{
    return argument_count <= InputArgument || std::strcmp(arguments[InputArgument], UsageRequest.data()) == 0;
}

[[noreturn]] void refuse_overwriting_input(Console& console)
{
    console.write(WouldOverwriteInputText);
    end_process(dos_error::AccessDenied);
}

void check_not_input(const FileIdentity& output, const FileIdentity& input, Console& console)
{
    if (output == input) {
        refuse_overwriting_input(console);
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
int create_output(const char* name, const FileIdentity& input, Console& console)
{
    struct stat existing {};
    if (::stat(name, &existing) == 0) {
        check_not_input({existing.st_dev, existing.st_ino}, input, console);
    }
    const int descriptor = open_output_file(name);
    check_not_input(identity_of(descriptor, FailureSite::CreateOutput), input, console);
    empty_output_file(descriptor);
    return descriptor;
}

}  // namespace

int run_program(int argument_count, const char* const* arguments)
{
    install_signal_handling();
    reserve_standard_descriptors();
    StandardOutput console;
    if (asks_for_usage(argument_count, arguments)) {
        console.write(UsageText);
        console.write(BannerText);
        return 0;
    }
    console.write(BannerText);
    console.write(AfterBanner);

    const int input = open_input_file(arguments[InputArgument]);
    FileName derived_name;
    const char* output_name = decide_output_name(argument_count, arguments, derived_name);
    const int output = create_output(output_name, identity_of(input, FailureSite::OpenInput), console);

    FileSource source(input);
    FileSink sink(output);
    Conversion conversion(source, console, sink);
    conversion.run();
    close_file(input, FailureSite::CloseInput);
    conversion.finish();
    console.write(AfterProgress);
    return 0;
}

}  // namespace quorvel
