#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// The file operation that failed.  Each has its own fixed location in the
// failure report, so a user's report tells which call it was.
enum class FailureSite {
    OpenInput,
    CreateOutput,
    WriteOutput,
    CloseInput,
    CloseOutput,
    ReadInput,
};

struct FailureLocation {
    std::uint16_t group;
    std::uint16_t offset;
};

FailureLocation location_of(FailureSite site);

inline constexpr std::size_t FailureReportLength = sizeof("Runtime error 000 at 0000:0000.\r\n") - 1;
struct FailureReport {
    unsigned char bytes[FailureReportLength];
};
FailureReport format_failure_report(int error_number, FailureSite site);

}  // namespace quorvel
