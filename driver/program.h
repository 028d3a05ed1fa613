#pragma once

namespace quorvel {

// The whole run: usage or banner, the two files, the conversion, the status.
int run_program(int argument_count, const char* const* arguments);

}  // namespace quorvel
