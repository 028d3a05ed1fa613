// Writing the standard streams on Windows: a console in UTF-16, anything else
// byte for byte.
#include "platform/windows_console.h"

#include "platform/dos_error.h"
#include "platform/threads.h"
#include "platform/wide_text.h"
#include "platform/windows_process.h"
#include "platform/windows_writes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>

namespace quorvel::platform {

namespace {

// The units of one WriteConsoleW; the console's held bytes are a few
// thousand at most, so a few calls.
constexpr std::size_t UnitsPerWrite = 1024;

HANDLE handle_of(Stream stream)
{
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(standard_handle(stream));
}

// Only a console answers for its mode.
bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// How a loop of writes ended, as the caller is told it; the last error is
// the failed call's.
Outcome outcome_of(WriteEnd end)
{
    if (end == WriteEnd::Whole) {
        return Succeeded;
    }
    if (end == WriteEnd::StoredNothing) {
        return {dos_error::DiskFull, 0, false};
    }
    const auto code = static_cast<int>(GetLastError());
    return {dos_error_from_system(code, Direction::Writing), code, false};
}

Outcome write_bytes(HANDLE handle, const unsigned char* bytes, std::size_t count)
{
    return outcome_of(
        write_whole(bytes, count, [handle](const unsigned char* units, DWORD units_count, DWORD& written) {
            return WriteFile(handle, units, units_count, &written, nullptr) != 0;
        }));
}

Outcome write_units(HANDLE handle, const char16_t* units, std::size_t count)
{
    return outcome_of(write_whole(units, count, [handle](const char16_t* from, DWORD units_count, DWORD& written) {
        return WriteConsoleW(handle, from, units_count, &written, nullptr) != 0;
    }));
}

// Once an interrupt waits for the write, no further part of it is begun: the
// run ends as soon as the part under way is out.
Outcome write_console(HANDLE handle, Utf16Stream& text, const unsigned char* bytes, std::size_t count)
{
    std::array<char16_t, UnitsPerWrite> units{};
    while (count > 0 && !interrupt_waiting()) {
        std::size_t taken = 0;
        const std::size_t converted = text.convert(bytes, count, units.data(), units.size(), taken);
        const Outcome written = write_units(handle, units.data(), converted);
        if (written.failed()) {
            return written;
        }
        bytes += taken;
        count -= taken;
    }
    return Succeeded;
}

}  // namespace

Outcome StandardStreamWriters::write(Stream stream, const unsigned char* bytes, std::size_t count)
{
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE) {
        return {dos_error::InvalidHandle, ERROR_INVALID_HANDLE, false};
    }
    Writer& writer = writers_[stream == Stream::Output ? 0 : 1];
    if (!writer.looked) {
        writer.looked = true;
        writer.console = is_console(handle);
    }
    return writer.console ? write_console(handle, writer.text, bytes, count) : write_bytes(handle, bytes, count);
}

}  // namespace quorvel::platform
