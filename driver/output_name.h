#pragma once

#include "platform/platform.h"

#include <array>
#include <cstddef>

namespace quorvel {

inline constexpr char OutputExtension[] = ".uue";

// A file name for the platform, in fixed storage.  It holds any name the platform
// accepts plus the extension; names are never cut, since a cut name is another
// file.
class FileName {
public:
    [[nodiscard]] const char* c_str() const { return bytes_.data(); }
    [[nodiscard]] std::size_t size() const { return length_; }

    // False when the result would not fit; the name is then left empty.
    bool assign(const char* text, std::size_t count);
    bool append(const char* text, std::size_t count);

private:
    static constexpr std::size_t Capacity = platform::LongestName + sizeof OutputExtension;
    std::array<char, Capacity> bytes_{};
    std::size_t length_ = 0;
};

// Where the file-name part of a name starts: after the last "/" or "\", or after
// a drive letter and its colon.
std::size_t file_name_start(const char* name, std::size_t length);

// The input name with its extension replaced by ".uue".  The extension starts at
// the first dot of the file-name part, unless that dot is the part's first byte
// (a hidden file, or "." and ".." themselves).  Returns false when the result
// does not fit a FileName, which no name the platform opens can cause.
bool derive_output_name(const char* input_name, FileName& output_name);

}  // namespace quorvel
