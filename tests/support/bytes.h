#pragma once

#include "common/line_text.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::testing {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<Bytes>;

inline Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes repeated(unsigned char byte, std::size_t count)
{
    return Bytes(count, byte);
}

inline Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes bytes_of(const LineText& line)
{
    return Bytes(line.data(), line.data() + line.size());
}

inline LineText line_of(const Bytes& bytes)
{
    LineText line;
    if (!bytes.empty()) {
        line.assign(bytes.data(), bytes.size());
    }
    return line;
}

// Bytes as hex pairs, so a failed comparison shows every byte, CR and LF included.
inline std::string hex(const Bytes& bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

inline std::vector<std::string> hex(const Lines& lines)
{
    std::vector<std::string> texts;
    for (const Bytes& line : lines) {
        texts.push_back(hex(line));
    }
    return texts;
}

// Names each case of a table after its name field, for test listings.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const
    {
        return param_info.param.name;
    }
};

// Shows a case of a table by its name field in GoogleTest's messages, rather
// than as raw bytes.  An operator, where GoogleTest looks next: a template
// PrintTo would tie with GoogleTest's own.  A case with more to show has a
// PrintTo of its own, which GoogleTest takes first.
template <class Case, class = decltype(std::declval<const Case&>().name)>
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name;
}

// The tests keep their tables in their unnamed namespaces, and GoogleTest
// looks for a case's printer only in the namespace the case is declared in.
namespace {
using quorvel::testing::operator<<;
}  // namespace

}  // namespace quorvel::testing
