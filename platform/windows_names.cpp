// Building the names that the wide-character calls take.
#include "platform/windows_names.h"

#include "platform/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace quorvel::platform {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

// A full path this long or longer (the NUL included) does not fit the ordinary
// form of a name and is opened in the form that has no length limit.
constexpr std::size_t ShortNameLimit = MAX_PATH;
constexpr wchar_t WholeNamePrefix[] = L"\\\\?\\";
constexpr wchar_t WholeNetworkNamePrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";
constexpr wchar_t NetworkNamePrefix[] = L"\\\\";
constexpr std::size_t WholeNamePrefixLength = sizeof WholeNamePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t WholeNetworkNamePrefixLength = sizeof WholeNetworkNamePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t DevicePrefixLength = sizeof DevicePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t NetworkNamePrefixLength = sizeof NetworkNamePrefix / sizeof(wchar_t) - 1;

// No file system of Windows takes a longer name for one folder or file.
constexpr std::size_t LongestComponent = 255;

// The name in UTF-16, then made full; one name at a time.

bool starts_with(const wchar_t* text, const wchar_t* prefix, std::size_t length)
{
    return std::wcsncmp(text, prefix, length) == 0;
}

bool is_separator(wchar_t unit)
{
    return unit == L'\\' || unit == L'/';
}

bool has_overlong_component(const wchar_t* name)
{
    std::size_t length = 0;
    for (; *name != L'\0'; ++name) {
        length = is_separator(*name) ? 0 : length + 1;
        if (length > LongestComponent) {
            return true;
        }
    }
    return false;
}

constexpr wchar_t AnyRun = L'*';
constexpr wchar_t AnyOne = L'?';
constexpr wchar_t Dot = L'.';
constexpr wchar_t LastAsciiUnit = 0x7f;
constexpr wchar_t AsciiCaseBit = 0x20;

bool is_ascii_letter(wchar_t unit)
{
    const auto lower = static_cast<wchar_t>(unit | AsciiCaseBit);
    return lower >= L'a' && lower <= L'z';
}

// Letter case as the file system ignores it: ASCII by the case bit, every
// other unit by the system's own ordinal rule.
bool same_unit(wchar_t left, wchar_t right)
{
    if (left == right) {
        return true;
    }
    if (left <= LastAsciiUnit && right <= LastAsciiUnit) {
        return is_ascii_letter(left) && (left | AsciiCaseBit) == (right | AsciiCaseBit);
    }
    return CompareStringOrdinal(&left, 1, &right, 1, TRUE) == CSTR_EQUAL;
}

// What is left of a pattern once the name is used up matches nothing only
// when it is "*"s, or a "." and then only "*"s.
bool matches_nothing(const wchar_t* pattern)
{
    if (*pattern == Dot && pattern[1] == AnyRun) {
        ++pattern;
    }
    while (*pattern == AnyRun) {
        ++pattern;
    }
    return *pattern == L'\0';
}

// prefix, then text from skip on, and a NUL.
std::size_t joined(std::wstring_view prefix, const wchar_t* text, std::size_t skip, wchar_t* into, std::size_t capacity)
{
    const std::size_t length = std::wcslen(text) - skip;
    if (prefix.size() + length >= capacity) {
        return capacity;
    }
    std::wmemcpy(into, prefix.data(), prefix.size());
    std::wmemcpy(into + prefix.size(), text + skip, length);
    into[prefix.size() + length] = L'\0';
    return prefix.size() + length;
}

}  // namespace

std::size_t folder_part_length(const char* pattern)
{
    std::size_t length = 0;
    for (std::size_t index = 0; pattern[index] != '\0'; ++index) {
        const char byte = pattern[index];
        if (byte == '\\' || byte == '/' || byte == ':') {
            length = index + 1;
        }
    }
    return length;
}

bool is_listed_by_patterns(std::uint32_t attributes)
{
    constexpr DWORD LeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & LeftOut) == 0;
}

bool has_wildcard(const char* part)
{
    return std::strpbrk(part, "*?") != nullptr;
}

bool match_name_of(const char* pattern, std::size_t folder_length, const wchar_t* found, char* into,
                   std::size_t capacity)
{
    if (folder_length >= capacity) {
        return false;
    }
    std::memcpy(into, pattern, folder_length);
    const std::size_t room = capacity - folder_length;
    return utf8_from_utf16(reinterpret_cast<const char16_t*>(found), std::wcslen(found), into + folder_length, room) !=
           room;
}

bool matches_pattern(const wchar_t* pattern, const wchar_t* name)
{
    // Each "*" takes as little as it can; on a mismatch the last "*" takes
    // one unit more and the rest is tried again from there.
    const wchar_t* after_star = nullptr;
    const wchar_t* star_taken_to = nullptr;
    while (*name != L'\0') {
        if (*pattern == AnyRun) {
            after_star = ++pattern;
            star_taken_to = name;
        } else if (*pattern != L'\0' && (*pattern == AnyOne || same_unit(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (after_star != nullptr) {
            pattern = after_star;
            name = ++star_taken_to;
        } else {
            return false;
        }
    }
    return matches_nothing(pattern);
}

std::size_t whole_name_form(const wchar_t* full, wchar_t* into, std::size_t capacity)
{
    if (starts_with(full, WholeNamePrefix, WholeNamePrefixLength) ||
        starts_with(full, DevicePrefix, DevicePrefixLength)) {
        return joined({}, full, 0, into, capacity);
    }
    if (starts_with(full, NetworkNamePrefix, NetworkNamePrefixLength)) {
        return joined({WholeNetworkNamePrefix, WholeNetworkNamePrefixLength}, full, NetworkNamePrefixLength, into,
                      capacity);
    }
    return joined({WholeNamePrefix, WholeNamePrefixLength}, full, 0, into, capacity);
}

bool system_name(const char* name, wchar_t* into, std::size_t capacity)
{
    // Filled before they are read: left as they are, not cleared at each call.
    SystemName wide_name;
    SystemName full_name;
    auto* const units = reinterpret_cast<char16_t*>(wide_name.data());
    if (utf16_from_utf8(name, units, wide_name.size()) == wide_name.size() ||
        has_overlong_component(wide_name.data())) {
        return false;
    }
    const auto room = static_cast<DWORD>(full_name.size());
    const DWORD length = GetFullPathNameW(wide_name.data(), room, full_name.data(), nullptr);
    if (length >= room) {
        return false;
    }
    // A name the system cannot make full is left to the call to refuse.
    const bool ordinary = length == 0 || length < ShortNameLimit;
    const std::size_t written =
        ordinary ? joined({}, wide_name.data(), 0, into, capacity) : whole_name_form(full_name.data(), into, capacity);
    return written < capacity;
}

}  // namespace quorvel::platform
