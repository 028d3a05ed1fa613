#include "decode/begin_line.h"

#include "recode/recoder.h"

namespace quorvel {

namespace {

constexpr unsigned OctalBase = 8;
constexpr unsigned char NameSeparator = ' ';

bool is_octal_digit(unsigned char byte)
{
    return byte >= '0' && byte <= '7';
}

}  // namespace

bool read_begin_line(LineBytes line, BeginLine& begin)
{
    if (!is_header_line(line)) {
        return false;
    }
    std::size_t at = sizeof HeaderPrefix;
    std::uint32_t mode = 0;
    const std::size_t digits_start = at;
    while (at < line.size && is_octal_digit(line[at]) && at - digits_start < MaxModeDigits) {
        mode = mode * OctalBase + static_cast<std::uint32_t>(line[at] - '0');
        ++at;
    }
    if (at == digits_start) {
        return false;
    }
    // "begin 644": a header whose name is missing, which the name rules refuse
    // unless the user names the output.
    if (at == line.size) {
        begin = {mode, {line.data + at, 0}};
        return true;
    }
    if (line[at] != NameSeparator) {
        return false;
    }
    ++at;
    begin = {mode, {line.data + at, line.size - at}};
    return true;
}

}  // namespace quorvel
