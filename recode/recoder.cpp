#include "recode/recoder.h"

#include <limits>

namespace quorvel {

namespace {

constexpr unsigned char ProgressDot = '.';

// The count may run past its largest value on a huge input; wrapping to zero at a
// multiple of the interval keeps a dot after every DotInterval lines regardless.
static_assert((std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1) % DotInterval == 0);

}  // namespace

bool is_full_data_line(const LineText& line)
{
    return line.size() == FullDataLineLength && line[0] == FullDataLineLead;
}

bool is_terminator_line(const LineText& line)
{
    return line.size() == 1 && line[0] == TerminatorByte;
}

bool is_header_line(const LineText& line)
{
    return line.starts_with(HeaderPrefix, sizeof HeaderPrefix);
}

bool in_uutool_alphabet(const LineText& line)
{
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (line[index] < UutoolAlphabetFirst || line[index] > UutoolAlphabetLast) {
            return false;
        }
    }
    return true;
}

void map_to_standard_alphabet(LineText& line)
{
    unsigned char* bytes = line.data();
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (bytes[index] >= UutoolShiftedFirst) {
            bytes[index] = static_cast<unsigned char>(bytes[index] - UutoolShift);
        }
    }
}

void Recoder::recode_line(LineText& line)
{
    if (!in_uutool_alphabet(line)) {
        return;
    }
    map_to_standard_alphabet(line);
    count_recoded_line();
}

void Recoder::count_recoded_line()
{
    ++recoded_line_count_;
    if (recoded_line_count_ % DotInterval == 0) {
        progress_.write_byte(ProgressDot);
    }
}

void Recoder::select_and_recode(LineText& current, LineText& pending)
{
    if (is_full_data_line(current)) {
        recode_line(current);
    }
    if (is_terminator_line(current) && !is_header_line(pending)) {
        recode_line(pending);
    }
}

}  // namespace quorvel
