#pragma once

#include "platform/platform.h"

#include <sys/stat.h>

// What the two POSIX files of the platform layer share.

namespace quorvel::platform {

// What a file found by a look at its status is (posix.cpp).
FileFacts facts_of_status(const struct stat& status);

// Walks an output's name part by part (posix_names.cpp).
Outcome find_output_place(const char* name, OutputPlace& place);

}  // namespace quorvel::platform
