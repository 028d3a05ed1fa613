#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Names as the wide-character calls of Windows take them: UTF-16, and past the
// length of the ordinary form, a full path with the prefix that lifts the limit.

namespace quorvel::platform {

// Room for the longest name in the system's form, its prefix and NUL included.
inline constexpr std::size_t SystemNameRoom = 32768 + 8;
// A name in the system's form, as the calls take it: a call's own room, on
// its stack, as no name outlives the call that needs it.
using SystemName = std::array<wchar_t, SystemNameRoom>;

// The prefixed form of a full path ("C:\x", "\\server\share\x"), and a NUL,
// into into.  A name already in that form, or a device name (\\.\), is kept as
// it is.  Returns the number of units before the NUL, or capacity when they do
// not fit.
std::size_t whole_name_form(const wchar_t* full, wchar_t* into, std::size_t capacity);

// The UTF-8 name as the wide-character calls take it, and a NUL, into into: as
// it is when its full path is short enough for the ordinary form (so that the
// system reads it as it always does, devices such as NUL included), else its
// whole-name form.  False when no file can have that name (not UTF-8, too long,
// a part longer than any file system takes): "path not found".
bool system_name(const char* name, wchar_t* into, std::size_t capacity);

// Patterns that the user typed, expanded by the program (cmd passes "*.txt"
// on as it is): only their last part holds wildcards.

// The bytes of the pattern before its last part: its folder, or drive.
std::size_t folder_part_length(const char* pattern);

bool has_wildcard(const char* part);

// Whether a name that the system found matches the pattern's last part, the
// name itself and not only its short 8.3 form, which the system matches too
// ("*.TXT" finds "a.txtx" through "A~1.TXT"), though the user never sees it.
// "*" stands for any run of characters and "?" for one; letters match in
// either case; a "." followed only by "*" also matches the end of a name, so
// that "*.*" stands for every name, as it does in cmd.
bool matches_pattern(const wchar_t* pattern, const wchar_t* name);

// Whether a file that the search found is one that a pattern stands for, by
// its attributes: as dir and cmd's "for" list them, neither a folder nor a
// hidden or system file (desktop.ini, a file hidden with attrib +h).  A name
// given whole is converted whatever its attributes.
bool is_listed_by_patterns(std::uint32_t attributes);

// A match as the batch is given it: the pattern's folder part as the user
// typed it, then the name found there, in UTF-8, and a NUL, into into.  False
// when it does not fit.
bool match_name_of(const char* pattern, std::size_t folder_length, const wchar_t* found, char* into,
                   std::size_t capacity);

}  // namespace quorvel::platform
