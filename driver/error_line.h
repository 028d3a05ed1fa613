#pragma once

#include "driver/user_streams.h"

#include <initializer_list>
#include <string_view>

namespace quorvel {

// "quorvel: ", the pieces and the line end, the words whole: when the names
// leave them no room, each name gets an equal share of what is left.
[[nodiscard]] std::string_view build_error_line(std::initializer_list<UserStreams::Piece> pieces,
                                                UserStreams::LineBytes& room_for_line);

}  // namespace quorvel
