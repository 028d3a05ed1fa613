#pragma once

#include "platform/platform.h"

#include <cstdint>

// Looks at open files and names on Windows: their kind, size and identity.
// Every file on a volume, standard output and error included, is known by one
// scheme of identity, so that any two of them can be compared.

namespace quorvel::platform {

// A time in the system's ticks of 100 ns since 1601, and back.
FileTime file_time_from_ticks(std::int64_t ticks);
std::int64_t ticks_from_file_time(const FileTime& time);

// What the open file is.  A file on a volume whose identity cannot be had
// fails the look: a file that cannot be compared could be the input.
Outcome facts_of(File file, FileFacts& facts);

// What the name reaches, looked at without asking to read or write it.
Outcome facts_of_name(const wchar_t* name, FileFacts& facts);

// Whether the name surely reaches the file that standard output writes to,
// its volume included: only then may a copy of standard output write to it.
bool is_standard_output(const wchar_t* name);

}  // namespace quorvel::platform
