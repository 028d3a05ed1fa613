#pragma once

#include "decode/decode_text.h"
#include "driver/user_streams.h"

#include <cstdint>
#include <string_view>

namespace quorvel {

// The lines on standard error that tell why a text was not decoded whole;
// names read from the text are escaped by the streams like any other.

// What is wrong with a damaged text, and on which line.
void tell_damage(UserStreams& streams, const char* input_name, const Damage& damage);

// A body whose begin line names no plain file name.
void tell_name_not_plain(UserStreams& streams, const char* input_name, std::string_view name);

// A second body, on that line, when every body would go to the one file
// named on the command line.
void tell_second_body(UserStreams& streams, const char* input_name, std::uint64_t line, std::string_view name,
                      std::string_view first_name);

// A body of a text that is no file of the folder its name gives.
void tell_no_folder(UserStreams& streams, const char* input_name);

// In a batch, a body, on that line, whose name the batch did not check before
// its first file.
void tell_body_not_checked(UserStreams& streams, const char* input_name, std::uint64_t line, std::string_view name);

}  // namespace quorvel
