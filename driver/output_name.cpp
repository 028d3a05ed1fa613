/*
 * Builds the output's name from the input's in fixed storage: it finds where the last path
 * component starts, cuts the name at a dot inside that part, then appends the extension.
 */
#include "driver/output_name.h"

#include <cstring>

namespace quorvel {

namespace {

constexpr char Slash = '/';
constexpr char Backslash = '\\';
constexpr char DriveSeparator = ':';
constexpr char ExtensionMark = '.';
constexpr std::size_t DriveLength = 2;

bool is_drive_letter(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}

}  // namespace

bool FileName::assign(const char* text, std::size_t count)
{
    length_ = 0;
    bytes_[0] = '\0';
    return append(text, count);
}

bool FileName::append(const char* text, std::size_t count)
{
    // Strictly less than the room left, so that the closing NUL still fits; length_ stays below
    // Capacity, so the subtraction cannot wrap.
    if (count >= Capacity - length_) {
        length_ = 0;
        bytes_[0] = '\0';
        return false;
    }
    std::memcpy(bytes_.data() + length_, text, count);
    length_ += count;
    bytes_[length_] = '\0';
    return true;
}

std::size_t file_name_start(const char* name, std::size_t length)
{
    std::size_t start = 0;
    // "C:A.TXT" has no separator, yet its part starts at 2.
    if (platform::DosFolderSeparators && length >= DriveLength && is_drive_letter(name[0]) &&
        name[1] == DriveSeparator) {
        start = DriveLength;
    }
    for (std::size_t index = start; index < length; ++index) {
        if (name[index] == Slash || (platform::DosFolderSeparators && name[index] == Backslash)) {
            start = index + 1;
        }
    }
    return start;
}

bool derive_output_name(const char* input_name, FileName& output_name)
{
    const std::size_t length = std::strlen(input_name);
    const std::size_t part = file_name_start(input_name, length);
    std::size_t kept = length;
    // The search skips the part's first byte: "dir/.rc.txt" has its part at 4, keeps 7 bytes and
    // becomes "dir/.rc.uue".
    if (part + 1 < length) {
        const void* dot = std::memchr(input_name + part + 1, ExtensionMark, length - part - 1);
        if (dot != nullptr) {
            kept = static_cast<std::size_t>(static_cast<const char*>(dot) - input_name);
        }
    }
    // A failed assign leaves the name empty, and appending to that would succeed with the
    // extension alone; hence the short circuit.
    return output_name.assign(input_name, kept) && output_name.append(OutputExtension, sizeof OutputExtension - 1);
}

}  // namespace quorvel
