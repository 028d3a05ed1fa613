#pragma once

// A text large enough for several blocks, and what it becomes, shared by the
// tables that fail one call of a whole run: written out here once.

#include <cstddef>
#include <string>

namespace quorvel::testing {

// A UUTool text of so many full data lines with CR line ends, each "M" and
// sixty letters a, between "begin 644 big" and "`" and "end".
inline std::string full_lines_uutool_input(std::size_t lines)
{
    std::string text = "begin 644 big\r";
    for (std::size_t line = 0; line < lines; ++line) {
        text += "M" + std::string(60, 'a') + "\r";
    }
    return text + "`\rend\r";
}

// What it becomes: each data line "M" and sixty exclamation marks, every line
// ended with CR LF.
inline std::string full_lines_standard_output(std::size_t lines)
{
    std::string text = "begin 644 big\r\n";
    for (std::size_t line = 0; line < lines; ++line) {
        text += "M" + std::string(60, '!') + "\r\n";
    }
    return text + "`\r\nend\r\n";
}

// 2,000 full data lines: 124,020 bytes, read in five full blocks of 24,576
// bytes and a last one of 1,140.
inline std::string large_uutool_input()
{
    return full_lines_uutool_input(2000);
}

// What it becomes: 126,023 bytes, written as five blocks of 24,576 bytes and a
// last one of 3,143 at the close.
inline std::string large_standard_output()
{
    return full_lines_standard_output(2000);
}

// Lines of one grave accent, each with an LF, in which each line recodes the
// one before it (the first, the empty line before it): a dot every 16 lines,
// and far more console bytes than a pipe or the console's store holds.
inline std::string grave_accent_lines(std::size_t lines)
{
    std::string text;
    text.reserve(2 * lines);
    for (std::size_t line = 0; line < lines; ++line) {
        text += "`\n";
    }
    return text;
}

// What was in the output before a run, to tell it from what the run wrote: an
// earlier conversion, which a run replaces.
inline const std::string OldOutput = "an older conversion\r\nbegin 644 older\r\n`\r\nend\r\n";

}  // namespace quorvel::testing
