#pragma once

#include "driver/user_streams.h"
#include "platform/platform.h"

#include <initializer_list>
#include <string_view>

namespace quorvel {

// "quorvel: ", the pieces and the line end, the words whole: when the names
// leave them no room, each name gets an equal share of what is left.
[[nodiscard]] std::string_view build_error_line(std::initializer_list<UserStreams::Piece> pieces,
                                                UserStreams::LineBytes& room_for_line);

// The system's own words, NUL-terminated, made fit to follow "NAME: " on a
// line of the user's ways.  Windows writes its words as a sentence ("Access
// is denied."), which after the name is in lower case, as the program's own
// words are; a word in capitals ("CRC") keeps them.  A Unix tool shows
// strerror's words as they are, as cat does ("Permission denied").
void fit_after_name(char* words, platform::UserWays ways);

}  // namespace quorvel
