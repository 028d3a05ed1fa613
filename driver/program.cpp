#include "driver/program.h"

#include "common/exit_status.h"
#include "common/user_words.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/file_conversion.h"
#include "driver/file_decoding.h"
#include "platform/dos_error.h"
#include "platform/platform.h"

#include <array>
#include <cstring>

namespace quorvel {

namespace {

constexpr int DecimalBase = 10;
static_assert(BannerText.size() + AfterBanner.size() <= Console::HeldBytes,
              "the banner must wait in the console until the files are compared with standard output");

// This system's help: a Windows user meets the statuses in Windows' words.
constexpr const HelpTexts& system_help()
{
    return platform::ThisSystemsWays == platform::UserWays::Windows ? WindowsHelp : UnixHelp;
}

// A status of --help's list: "  101  disk full", the numbers right-aligned.
void show_status_line(Console& console, const ExitStatus& status, const HelpTexts& help)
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
    console.show(status.*help.meaning);
    console.show(help.status_end);
}

void show_help(Console& console)
{
    const HelpTexts& help = system_help();
    console.show(help.before_statuses);
    for (const ExitStatus& status : ExitStatuses) {
        show_status_line(console, status, help);
    }
    console.show(help.after_statuses);
}

// Standard error sent into a file the user named is no place for the
// refusal's line either, although nothing else is touched.
void silence_if_any_named(UserStreams& streams, const platform::Arguments& arguments)
{
    CommandLineNames names(arguments);
    for (const char* name = names.next(); name != nullptr; name = names.next()) {
        streams.silence_if_named(is_standard_stream(name) ? nullptr : name);
    }
}

std::string_view refusal_words(Refusal refusal)
{
    switch (refusal) {
    case Refusal::UnknownOption:
        return UnknownOptionWords;
    case Refusal::UnknownLetter:
        return UnknownLetterWords;
    case Refusal::NeedsList:
        return NeedsListWords;
    case Refusal::TakesNoValue:
        return TakesNoValueWords;
    case Refusal::SecondList:
        return SecondListWords;
    case Refusal::NullWithoutList:
        return NullWithoutListWords;
    case Refusal::NameTooMany:
        return NameTooManyWords;
    case Refusal::StandardStreamInBatch:
        return StandardStreamInBatchWords;
    case Refusal::EachWithoutFile:
        return EachWithoutFileWords;
    case Refusal::NoFile:
    case Refusal::None:
        break;
    }
    return NoFileWords;
}

// A command line the program will not act on: on standard error alone, the
// word that is wrong and why; standard output stays for what was asked.
int refuse_command_line(UserStreams& streams, const platform::Arguments& arguments, const CommandLine& line)
{
    silence_if_any_named(streams, arguments);
    const std::string_view words = refusal_words(line.refusal);
    if (line.refusal == Refusal::UnknownLetter) {
        const std::array<char, 2> letter{'-', line.refused_letter};
        streams.tell_error_line({{line.refused_word, true},
                                 {AfterName, false},
                                 {std::string_view(letter.data(), letter.size()), false},
                                 {words, false}});
    } else {
        streams.tell_error(line.refused_word, words);
    }
    return platform::dos_error::InvalidParameter;
}

// Windows' shells pass * and ? on as typed, and no file there has one in its
// name: such an input is a pattern, which --each expands.
bool is_pattern(const char* name)
{
    return platform::ThisSystemsWays == platform::UserWays::Windows && std::strpbrk(name, "*?") != nullptr;
}

// The usage text, the help or the version, which is all the run was asked
// for: a write that fails fails the run, as the write of a conversion's
// output would.
int shown_status(UserStreams& streams)
{
    Console& console = streams.console();
    console.write_out();
    const platform::Outcome written = console.write_failure();
    if (written.error == exit_status::BrokenPipe) {
        platform::end_on_broken_pipe(exit_status::BrokenPipe);
    }
    if (written.failed()) {
        streams.tell_error_of(at_site(written, FailureSite::WriteOutput), StandardOutputName);
        return written.error;
    }
    return exit_status::Converted;
}

// The banner, held, not yet written: standard output may turn out to be one
// of the files.  Then the one file's INPUT, which a pattern cannot be.
RunFailure start_one_file(UserStreams& streams, const CommandLine& line)
{
    Console& console = streams.console();
    console.show(BannerText);
    console.show(AfterBanner);
    if (!is_pattern(line.first_names[0])) {
        return NoFailure;
    }
    const RunFailure pattern =
        refusal(platform::dos_error::PathNotFound, FailureSite::OpenInput, Reason::PatternWithoutEach);
    streams.tell_failure(pattern, line.first_names[0]);
    return pattern;
}

// INPUT [OUTPUT] of the command line, either of them "-", as a conversion's
// or a decoding's job.
template <typename Job>
Job one_file_job(const CommandLine& line)
{
    Job job;
    job.input_name = line.first_names[0];
    job.output_name = line.first_names[1];
    job.keep_date = line.keep_date;
    job.force = line.force;
    job.from_standard_input = is_standard_stream(job.input_name);
    // "-" alone is a filter: standard input into standard output.
    job.to_standard_output = job.output_name == nullptr ? job.from_standard_input : is_standard_stream(job.output_name);
    job.input_name = job.from_standard_input ? StandardInputName : job.input_name;
    job.output_name = job.to_standard_output ? StandardOutputName : job.output_name;
    return job;
}

int convert_one_file(platform::System& system, UserStreams& streams, const CommandLine& line, RunSettings& settings)
{
    const RunFailure refused = start_one_file(streams, line);
    if (refused.failed()) {
        return refused.error;
    }
    FileJob job = one_file_job<FileJob>(line);
    const FileResult result = convert_file(system, streams, job, settings);
    if (result.failure.failed()) {
        return result.failure.error;
    }
    streams.console().show(AfterProgress);
    tell_if_without_header(streams, result, job.input_name);
    return exit_status::Converted;
}

int decode_one_file(platform::System& system, UserStreams& streams, const CommandLine& line, RunSettings& settings)
{
    const RunFailure refused = start_one_file(streams, line);
    if (refused.failed()) {
        return refused.error;
    }
    DecodeJob job = one_file_job<DecodeJob>(line);
    BodiesOfOneText bodies;
    job.earlier = &bodies;
    const RunFailure failure = decode_file(system, streams, job, settings);
    if (failure.failed()) {
        return failure.error;
    }
    streams.console().show(AfterProgress);
    return exit_status::Converted;
}

}  // namespace

int run_program(platform::System& system, UserStreams& streams, const platform::Arguments& arguments,
                RunSettings settings)
{
    Console& console = streams.console();
    const CommandLine line = read_command_line(arguments);
    if (line.usage) {
        console.show(UsageText);
        console.show(BannerText);
        return shown_status(streams);
    }
    if (line.refusal != Refusal::None) {
        return refuse_command_line(streams, arguments, line);
    }
    // Quiet silences the run's console; help and the version, asked for, are
    // shown all the same.
    if (line.help) {
        show_help(console);
        return shown_status(streams);
    }
    if (line.version) {
        console.show(BannerText);
        console.show(LicenceText);
        return shown_status(streams);
    }
    if (line.quiet) {
        console.silence();
    }
    if (line.each) {
        return convert_each(system, streams,
                            {CommandLineNames(arguments), line.list, line.null_names, line.keep_date, line.force,
                             line.decode, settings});
    }
    if (line.decode) {
        return decode_one_file(system, streams, line, settings);
    }
    return convert_one_file(system, streams, line, settings);
}

}  // namespace quorvel
