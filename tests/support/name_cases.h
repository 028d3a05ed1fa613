#pragma once

#include "support/bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {

// An input's name and the output's name derived from it.  The cases every
// system shares are in output_name_test.cpp; each system's own, where its
// names end their folders differently, beside its platform tests.
struct NameCase {
    const char* name;
    std::string input;
    std::string output;
};

class DeriveOutputName : public ::testing::TestWithParam<NameCase> {};

}  // namespace quorvel::testing
