#pragma once

#include "platform/platform.h"
#include "platform/wide_text.h"

#include <array>
#include <cstddef>

// The standard streams of Windows as the program writes them.  A console takes
// its text in UTF-16 and shows bytes in its own code page, which is seldom
// UTF-8: the program's UTF-8 would show "café" as "caf├⌐".

namespace quorvel::platform {

// The writers of standard output and error: the system object owns them.
class StandardStreamWriters {
public:
    // Writes all of the UTF-8 bytes to the stream: as UTF-16 text when it is a
    // console, so that names show in their own script whatever the console's
    // code page; byte for byte when it is a file, a pipe or another device.
    // Tells how it went: a stream that is missing is an invalid handle.
    Outcome write(Stream stream, const unsigned char* bytes, std::size_t count);

private:
    // What each stream is, looked at on its first write (a standard handle
    // stays what it was at the start), and the UTF-8 sequence that the last
    // write to a console cut.  Each stream is written by one thread at a
    // time: standard output by whoever holds the console's write, standard
    // error by the first thread.
    struct Writer {
        bool looked = false;
        bool console = false;
        Utf16Stream text;
    };
    std::array<Writer, 2> writers_{};
};

}  // namespace quorvel::platform
