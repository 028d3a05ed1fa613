#pragma once

#include "platform/platform.h"

#include <cstddef>

// The standard streams of Windows as the program writes them.  A console takes
// its text in UTF-16 and shows bytes in its own code page, which is seldom
// UTF-8: the program's UTF-8 would show "café" as "caf├⌐".

namespace quorvel::platform {

// Writes all of the UTF-8 bytes to the stream: as UTF-16 text when it is a
// console, so that names show in their own script whatever the console's code
// page; byte for byte when it is a file, a pipe or another device.  Tells how
// it went: a stream that is missing is an invalid handle.
Outcome write_standard_stream(Stream stream, const unsigned char* bytes, std::size_t count);

}  // namespace quorvel::platform
