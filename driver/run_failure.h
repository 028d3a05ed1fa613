#pragma once

#include "common/failure_report.h"
#include "platform/platform.h"

namespace quorvel {

// Why a file failed, when it is not simply the system's error.
enum class Reason {
    System,
    WouldOverwriteInput,
    AnotherRunWritingIt,
    ForeignEntry,
    DanglingLink,
    Directory,
    ClosedStream,
    NameKeepsChanging,
    NameTooLong,
    NoMatch,
};

// The first failure of a file's conversion: where it happened, its number, and
// what the user is told about it.  Every later call is skipped.
struct RunFailure {
    int error = 0;
    int system_code = 0;
    FailureSite site = FailureSite::OpenInput;
    Reason reason = Reason::System;

    [[nodiscard]] bool failed() const { return error != 0; }

    // Keeps the first failure only: what follows it is its consequence.
    void record(const platform::Outcome& outcome, FailureSite at)
    {
        if (!failed() && outcome.failed()) {
            *this = {outcome.error, outcome.system_code, at, Reason::System};
        }
    }
    void record(int number, FailureSite at, Reason why)
    {
        if (!failed()) {
            *this = {number, 0, at, why};
        }
    }
};

}  // namespace quorvel
