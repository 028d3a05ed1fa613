#pragma once

#include "support/bytes.h"
#include "support/program_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

namespace fs = std::filesystem;

inline Bytes read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test runs the real program in a folder of its own, made fresh and
// removed afterwards; nothing outside it is touched.  Names go in and come out
// in UTF-8, as the program's own tables and the tests write them, on every
// system: on Windows a name's plain string would be in the local code page.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && directory_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("quorvel-test-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                directory_ = candidate;
            }
        }
        ASSERT_FALSE(directory_.empty()) << "no scratch directory could be made";
    }

    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(directory_, error);
    }

    // The real program, started in the folder.
    StartedRun start(const std::vector<std::string>& arguments, RunOptions options = {})
    {
        options.directory = directory_.u8string();
        return start_program(arguments, options);
    }

    RunResult run(const std::vector<std::string>& arguments, RunOptions options = {})
    {
        return finish_program(start(arguments, std::move(options)));
    }

    [[nodiscard]] std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            names.insert(fs::relative(entry.path(), directory_).u8string());
        }
        return names;
    }

    [[nodiscard]] fs::path at(const std::string& name) const { return directory_ / fs::u8path(name); }

    fs::path directory_;
};

}  // namespace quorvel::testing
