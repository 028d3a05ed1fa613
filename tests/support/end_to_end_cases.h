#pragma once

// What the end-to-end tables of every system share: the kinds of case, the
// places a failure is reported at, and the bytes a run is compared with.

#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/scratch_directory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel::testing {

// Where each operation's failure is reported.
inline constexpr const char* OpenInput = "0001:0001";
inline constexpr const char* CreateOutput = "0001:0002";
inline constexpr const char* WriteOutput = "0001:0003";
inline constexpr const char* ReadInput = "0002:0001";

inline Bytes text(std::string_view part)
{
    return bytes_of(part);
}

inline Bytes banner_and(const std::string& rest)
{
    return bytes_of(banner_then(rest));
}

// A run's arguments: as written, or made from the test's folder as a full name
// where a name must hold it (a drive letter, the long form of a name).
class Arguments {
public:
    using Maker = std::function<std::vector<std::string>(const std::string& folder)>;

    Arguments() = default;
    Arguments(std::initializer_list<std::string> written) : written_(written) {}
    template <class Make, class = std::enable_if_t<std::is_invocable_r_v<std::vector<std::string>, Make, std::string>>>
    Arguments(Make make) : make_(std::move(make))
    {
    }

    [[nodiscard]] std::vector<std::string> in(const std::string& folder) const
    {
        return make_ != nullptr ? make_(folder) : written_;
    }

private:
    std::vector<std::string> written_;
    Maker make_;
};

// A name and where the program must write its output.
struct NamingCase {
    const char* name;
    std::string input;
    Arguments arguments;
    std::string output;
};

// The input named again as the output, under another name: refused, and
// nothing changes.
struct SameFileCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> prepare;
    Arguments arguments;
    // A read-only input, run as a user who may not write it: the refusal must
    // still come from the check of the name, before any open for writing.
    bool read_only = false;
};

// The test of SameFileCase, over the tables of every system: in
// end_to_end_test.cpp, with Windows' own in end_to_end_windows_test.cpp.
class OverwritingInput : public ScratchDirectory, public ::testing::WithParamInterface<SameFileCase> {};

}  // namespace quorvel::testing
