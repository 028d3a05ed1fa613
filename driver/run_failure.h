#pragma once

#include "common/failure_report.h"
#include "platform/platform.h"

namespace quorvel {

// Why a file failed, when the system's own words for its error do not say it.
enum class Reason {
    // The system's error alone: its own words tell it.
    None,
    WouldOverwriteInput,
    AnotherRunWritingIt,
    ForeignEntry,
    // An existing file of more than one name in a shared folder, which
    // anyone may have linked in there.
    LinkedInSharedFolder,
    DanglingLink,
    Directory,
    ClosedStream,
    NameKeepsChanging,
    NameTooLong,
    NoMatch,
    // On Windows, a name holding * or ? given without --each.
    PatternWithoutEach,
    // Standard output or error, redirected into the input by the shell, emptied
    // it before the run.
    EmptiedByRedirection,
    // An existing output is a UUTool text itself.
    UutoolText,
    // An existing output holds no uuencode text: no earlier output, but a
    // file that a slip named.
    NoUuencodeText,
    // An existing output could not be read to see what it holds.
    UnreadableOutput,
    // A decoded file would replace a file that holds bytes.
    WouldReplaceFile,
    // The output could not be given the input's modification time; the
    // system's words say why.
    DateNotKept,
    // A pipe or device among a decoding batch's texts, which the batch would
    // have to read twice: once for its bodies' names, once to decode them.
    ReadOnceInBatch,
    // In a batch, the output reached a file that an earlier file of the
    // batch wrote (through a link that led nowhere when the batch looked).
    EarlierOutput,
};

// How a step of a file's conversion went: where it failed, its number, and what
// the user is told about it.  The default value is a step that succeeded.
struct RunFailure {
    int error = 0;
    int system_code = 0;
    FailureSite site = FailureSite::OpenInput;
    Reason reason = Reason::None;

    [[nodiscard]] bool failed() const { return error != 0; }
};

inline constexpr RunFailure NoFailure{};

// The system's call, failed or not, as the step at the site.
[[nodiscard]] inline RunFailure at_site(const platform::Outcome& outcome, FailureSite site)
{
    return outcome.failed() ? RunFailure{outcome.error, outcome.system_code, site, Reason::None} : NoFailure;
}

// A refusal of the program's own.
[[nodiscard]] inline RunFailure refusal(int error, FailureSite site, Reason why)
{
    return {error, 0, site, why};
}

// Of two steps in the order they were made, the one that is told: the first
// failure, since what follows it is its consequence.
[[nodiscard]] inline RunFailure first_failure(const RunFailure& earlier, const RunFailure& later)
{
    return earlier.failed() ? earlier : later;
}

}  // namespace quorvel
