#include "support/reference.h"

namespace quorvel::testing {

namespace {

using Line = std::vector<unsigned char>;

constexpr std::size_t LongestLine = 255;

bool is_line_end(unsigned char byte)
{
    return byte == '\r' || byte == '\n';
}

}  // namespace

// A line that reaches 255 bytes ends there, and the byte after it starts the
// next line, unless that byte is a line end, which then ends the 255-byte line.
std::vector<Line> reference_lines(const unsigned char* input, std::size_t size)
{
    std::vector<Line> lines;
    Line line;
    for (std::size_t index = 0; index < size; ++index) {
        if (is_line_end(input[index])) {
            lines.push_back(line);
            line.clear();
            continue;
        }
        if (line.size() == LongestLine) {
            lines.push_back(line);
            line.clear();
        }
        line.push_back(input[index]);
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

std::vector<Line> without_empty_lines(const std::vector<Line>& lines)
{
    std::vector<Line> kept;
    for (const Line& line : lines) {
        if (!line.empty()) {
            kept.push_back(line);
        }
    }
    return kept;
}

// A line of UUTool's alphabet, ";" to "z", has its letters lowered by 64 and is
// counted; any other line stays as it is.
void recode(Line& line, std::uint32_t& recoded_lines)
{
    for (unsigned char byte : line) {
        if (byte < ';' || byte > 'z') {
            return;
        }
    }
    for (unsigned char& byte : line) {
        if (byte >= 'a') {
            byte = static_cast<unsigned char>(byte - 64);
        }
    }
    ++recoded_lines;
}

bool is_full_data_line(const Line& line)
{
    return line.size() == 61 && line[0] == 'M';
}

bool is_terminator(const Line& line)
{
    return line.size() == 1 && line[0] == '`';
}

bool starts_with_begin(const Line& line)
{
    const Line begin{'b', 'e', 'g', 'i', 'n', ' '};
    return line.size() >= begin.size() && Line(line.begin(), line.begin() + 6) == begin;
}

}  // namespace

ReferenceResult reference_conversion(const unsigned char* input, std::size_t size)
{
    ReferenceResult result;
    std::vector<Line> lines = without_empty_lines(reference_lines(input, size));
    Line nothing_before;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (is_full_data_line(lines[index])) {
            recode(lines[index], result.recoded_lines);
        }
        if (is_terminator(lines[index])) {
            // The line before the terminator was the last data line; before the
            // first line there is an empty one, which recoding counts.
            Line& before = index > 0 ? lines[index - 1] : nothing_before;
            if (!starts_with_begin(before)) {
                recode(before, result.recoded_lines);
            }
        }
    }
    for (const Line& line : lines) {
        result.output.insert(result.output.end(), line.begin(), line.end());
        result.output.push_back('\r');
        result.output.push_back('\n');
    }
    return result;
}

}  // namespace quorvel::testing
