/*
 * Formats a failure as a fixed-length console line with no terminating NUL: error 101 at
 * WriteOutput gives "Runtime error 101 at 0001:0003." and CR LF. format_failure_report takes the
 * site's two numbers from location_of, then a ReportBuilder appends each piece behind the last, so
 * its calls must follow reading order.
 */
#include "common/failure_report.h"

#include "common/user_words.h"

#include <cstring>

namespace quorvel {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr int DecimalBase = 10;
constexpr int ErrorNumberDigits = 3;
constexpr int LocationDigits = 4;
constexpr int BitsPerHexDigit = 4;
constexpr unsigned HexDigitMask = 0xF;

class ReportBuilder {
public:
    explicit ReportBuilder(FailureReport& report) : report_(report) {}

    void text(std::string_view words)
    {
        std::memcpy(report_.bytes + used_, words.data(), words.size());
        used_ += words.size();
    }

    // Fills three digits from the right, since the remainder yields the lowest first: 5 becomes
    // 005. The value must lie in 0 to 999; higher digits would be dropped.
    void decimal(int value)
    {
        for (int digit = ErrorNumberDigits - 1; digit >= 0; --digit) {
            report_.bytes[used_ + static_cast<std::size_t>(digit)] =
                static_cast<unsigned char>('0' + value % DecimalBase);
            value /= DecimalBase;
        }
        used_ += ErrorNumberDigits;
    }

    void hex(std::uint16_t value)
    {
        for (int digit = LocationDigits - 1; digit >= 0; --digit) {
            report_.bytes[used_ + static_cast<std::size_t>(digit)] =
                static_cast<unsigned char>(HexDigits[value & HexDigitMask]);
            value = static_cast<std::uint16_t>(value >> BitsPerHexDigit);
        }
        used_ += LocationDigits;
    }

private:
    FailureReport& report_;
    std::size_t used_ = 0;
};

}  // namespace

FailureLocation location_of(FailureSite site)
{
    // Group 1 is the driver's own file handling, group 2 the input reader.
    switch (site) {
    case FailureSite::OpenInput:
        return {0x0001, 0x0001};
    case FailureSite::CreateOutput:
        return {0x0001, 0x0002};
    case FailureSite::WriteOutput:
        return {0x0001, 0x0003};
    case FailureSite::CloseInput:
        return {0x0001, 0x0004};
    case FailureSite::CloseOutput:
        return {0x0001, 0x0005};
    case FailureSite::ReadInput:
        return {0x0002, 0x0001};
    }
    // Reached only by a value that is no enumerator; without a default case, compilers can warn of
    // a site left out above.
    return {0xFFFF, 0xFFFF};
}

FailureReport format_failure_report(int error_number, FailureSite site)
{
    FailureReport report{};
    ReportBuilder builder(report);
    const FailureLocation location = location_of(site);
    // The pieces come to 14 + 3 + 4 + 4 + 1 + 4 + 3 = 33 bytes, exactly FailureReportLength, so a
    // change of wording must change that length too.
    builder.text(ReportStart);
    builder.decimal(error_number);
    builder.text(ReportAt);
    builder.hex(location.group);
    builder.text(ReportGroupEnd);
    builder.hex(location.offset);
    builder.text(ReportEnd);
    return report;
}

}  // namespace quorvel
