#include "decode/decoded_name.h"

#include <array>
#include <string_view>

namespace quorvel {

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned char Dot = '.';
constexpr unsigned char Blank = ' ';
constexpr unsigned char Slash = '/';
constexpr std::uint32_t PermissionBits = 0777;
constexpr unsigned char CaseBit = 0x20;

// What Windows does not take in a name's part, besides control bytes.
constexpr std::string_view WindowsRefusedBytes = "\\:*?\"<>|";

// Names that Windows takes for a device in any folder, with any extension.
constexpr std::array<std::string_view, 4> WindowsDeviceNames = {"CON", "PRN", "AUX", "NUL"};
// And these, each with a digit from 1 to 9 after it.
constexpr std::array<std::string_view, 2> WindowsNumberedDeviceNames = {"COM", "LPT"};
// The console's two halves, by name.
constexpr std::array<std::string_view, 2> WindowsConsoleNames = {"CONIN$", "CONOUT$"};

bool is_control_byte(unsigned char byte)
{
    return byte < FirstPrintable || byte == Delete;
}

bool is_dot_name(LineBytes name)
{
    return (name.size == 1 && name[0] == Dot) || (name.size == 2 && name[0] == Dot && name[1] == Dot);
}

bool holds_refused_byte(LineBytes name, NameRules rules)
{
    for (std::size_t at = 0; at < name.size; ++at) {
        const unsigned char byte = name[at];
        if (is_control_byte(byte) || byte == Slash) {
            return true;
        }
        if (rules == NameRules::Windows &&
            WindowsRefusedBytes.find(static_cast<char>(byte)) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

unsigned char upper_case(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte & ~CaseBit) : byte;
}

bool same_ignoring_case(LineBytes part, std::size_t size, std::string_view device)
{
    if (size != device.size()) {
        return false;
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (upper_case(part[at]) != static_cast<unsigned char>(device[at])) {
            return false;
        }
    }
    return true;
}

bool is_numbered_device(LineBytes part, std::size_t size, std::string_view device)
{
    const std::size_t digit = device.size();
    return size == digit + 1 && same_ignoring_case(part, digit, device) && part[digit] >= '1' && part[digit] <= '9';
}

// The part before the first dot, blanks at its end dropped, as Windows looks
// for a device: "nul.txt" and "NUL .x" are the null device too.
std::size_t device_part_size(LineBytes name)
{
    std::size_t size = 0;
    while (size < name.size && name[size] != Dot) {
        ++size;
    }
    while (size > 0 && name[size - 1] == Blank) {
        --size;
    }
    return size;
}

bool is_windows_device(LineBytes name)
{
    const std::size_t size = device_part_size(name);
    for (const std::string_view device : WindowsDeviceNames) {
        if (same_ignoring_case(name, size, device)) {
            return true;
        }
    }
    for (const std::string_view device : WindowsNumberedDeviceNames) {
        if (is_numbered_device(name, size, device)) {
            return true;
        }
    }
    for (const std::string_view device : WindowsConsoleNames) {
        if (same_ignoring_case(name, size, device)) {
            return true;
        }
    }
    return false;
}

bool ends_in_dot_or_blank(LineBytes name)
{
    const unsigned char last = name[name.size - 1];
    return last == Dot || last == Blank;
}

}  // namespace

bool is_plain_file_name(LineBytes name, NameRules rules)
{
    if (name.empty() || is_dot_name(name) || holds_refused_byte(name, rules)) {
        return false;
    }
    return rules == NameRules::Posix || (!ends_in_dot_or_blank(name) && !is_windows_device(name));
}

std::uint32_t decoded_permissions(std::uint32_t mode)
{
    return mode & PermissionBits;
}

}  // namespace quorvel
