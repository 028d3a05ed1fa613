#include "driver/program.h"

#include "common/exit_status.h"
#include "driver/batch.h"
#include "driver/console_texts.h"
#include "driver/file_conversion.h"
#include "platform/dos_error.h"

#include <array>

namespace quorvel {

namespace {

constexpr int InputArgument = 1;
constexpr int OutputArgument = 2;
// The program's name, the input and the output.
constexpr int MostArgumentsOfOneRun = 3;
// What the standard-error line names when it is the command line that is wrong.
constexpr char ArgumentsName[] = "arguments";
constexpr int DecimalBase = 10;
static_assert(BannerText.size() + AfterBanner.size() <= Console::HeldBytes,
              "the banner must wait in the console until the files are compared with standard output");

bool first_argument_is(const platform::Arguments& arguments, std::string_view request)
{
    return arguments.count > InputArgument && arguments.values[InputArgument] == request;
}

bool asks_for_usage(const platform::Arguments& arguments)
{
    return arguments.count <= InputArgument || first_argument_is(arguments, UsageRequest);
}

// A status of --help's list: "  101  disk full", the numbers right-aligned.
void show_status_line(Console& console, const ExitStatus& status)
{
    std::array<char, HelpStatusDigits> digits{};
    digits.fill(' ');
    int rest = status.number;
    std::size_t at = digits.size();
    do {
        digits[--at] = static_cast<char>('0' + rest % DecimalBase);
        rest /= DecimalBase;
    } while (rest > 0 && at > 0);
    console.show(HelpStatusIndent);
    console.show({digits.data(), digits.size()});
    console.show(HelpStatusGap);
    console.show(status.meaning);
    console.show(HelpStatusEnd);
}

void show_help(Console& console)
{
    console.show(HelpText);
    for (const ExitStatus& status : ExitStatuses) {
        show_status_line(console, status);
    }
    console.show(HelpAfterStatuses);
}

// Standard output sent into a file the user named is no place for the usage
// text either, although nothing else is touched.
void silence_if_named(UserStreams& streams, const platform::Arguments& arguments)
{
    for (int index = InputArgument; index < arguments.count; ++index) {
        streams.silence_if_named(arguments.values[index]);
    }
}

// A command line the program will not act on: the usage text, and on
// standard error what was wrong with it.
int refuse_arguments(UserStreams& streams, const platform::Arguments& arguments, std::string_view words)
{
    silence_if_named(streams, arguments);
    streams.console().show(UsageText);
    streams.console().show(BannerText);
    streams.console().write_out();
    streams.tell_error(ArgumentsName, words);
    return platform::dos_error::InvalidParameter;
}

int convert_one_file(platform::System& system, UserStreams& streams, const platform::Arguments& arguments)
{
    Console& console = streams.console();
    // Held, not yet written: standard output may turn out to be one of the files.
    console.show(BannerText);
    console.show(AfterBanner);
    const char* output_name = arguments.count > OutputArgument ? arguments.values[OutputArgument] : nullptr;
    const RunFailure failure = convert_file(system, streams, {arguments.values[InputArgument], output_name, false});
    if (failure.failed()) {
        return failure.error;
    }
    console.show(AfterProgress);
    return exit_status::Converted;
}

}  // namespace

int run_program(platform::System& system, UserStreams& streams, const platform::Arguments& arguments)
{
    Console& console = streams.console();
    if (asks_for_usage(arguments)) {
        console.show(UsageText);
        console.show(BannerText);
        return exit_status::Converted;
    }
    if (first_argument_is(arguments, HelpRequest)) {
        show_help(console);
        return exit_status::Converted;
    }
    if (first_argument_is(arguments, VersionRequest)) {
        console.show(BannerText);
        console.show(LicenceText);
        return exit_status::Converted;
    }
    if (first_argument_is(arguments, EachRequest)) {
        if (arguments.count <= OutputArgument) {
            return refuse_arguments(streams, arguments, NoFileWords);
        }
        return convert_each(system, streams, arguments.count - OutputArgument, arguments.values + OutputArgument);
    }
    // A shell expands a pattern into names, so "quorvel *.txt" would take the
    // second file as the output and replace it: more than two are refused.
    if (arguments.count > MostArgumentsOfOneRun) {
        return refuse_arguments(streams, arguments, TooManyArgumentsWords);
    }
    return convert_one_file(system, streams, arguments);
}

}  // namespace quorvel
