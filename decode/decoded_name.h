#pragma once

#include "common/line_text.h"
#include "platform/platform.h"

#include <cstdint>

namespace quorvel {

// Whose rules a name inside a text is held to: a POSIX system's, where only
// "/" parts a path, or Windows', where "\" and ":" do too and some names are
// devices wherever they stand.
enum class NameRules { Posix, Windows };

inline constexpr NameRules ThisSystemsNameRules = platform::DosFolderSeparators ? NameRules::Windows : NameRules::Posix;

// Whether the name a begin line gives may be a decoded file's name as it
// stands: one plain file name, in the folder it is put in and nowhere else.
// Not empty, not "." or "..", no folder separator, no control byte (below 32,
// or 127); on Windows also none of the bytes Windows refuses in a name, no
// device name such as NUL or COM1 (with any extension), and no dot or blank
// at its end, which Windows would drop and so reach another file.
[[nodiscard]] bool is_plain_file_name(LineBytes name, NameRules rules);

// The permission bits a decoded file is made with, before the user's mask
// narrows them: the begin line's mode without set-user-ID, set-group-ID and
// sticky, which a text from anywhere must not hand out, and without any bits
// of a file's type.
[[nodiscard]] std::uint32_t decoded_permissions(std::uint32_t mode);

}  // namespace quorvel
