// The platform layer on Windows: handles, the wide-character API and the
// last-error codes.  Nothing here goes through the C run time's files or
// console, so no byte is ever translated on the way in or out.
#include "platform/platform.h"

#include "platform/dos_error.h"
#include "platform/wide_text.h"
#include "platform/windows_console.h"
#include "platform/windows_looks.h"
#include "platform/windows_names.h"
#include "platform/windows_process.h"
#include "platform/windows_threads.h"
#include "platform/windows_writes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstring>
#include <cwchar>
#include <limits>
#include <type_traits>

namespace quorvel::platform {

namespace {

// The input may be read by others while it is read here, never written; the
// output may be read by others, never written by a second run meanwhile:
// that sharing is the lock.
constexpr DWORD ShareForReading = FILE_SHARE_READ;
// Unless the other writer is this run's own standard output or error, sent by
// the shell into the file: the driver sees that and keeps the stream out of it.
constexpr DWORD ShareWithStandardStream = FILE_SHARE_READ | FILE_SHARE_WRITE;

// An output's place keeps its name in the system's form, as bytes, from the
// look until the open.
static_assert(EntryRoom == SystemNameRoom * sizeof(wchar_t), "a place holds any name in the system's form");
static_assert(std::is_same_v<DWORD, StoreCount>, "the loop over short writes counts as the calls do");

Outcome failure(DWORD code, Direction direction)
{
    const int system_code = static_cast<int>(code);
    return {dos_error_from_system(system_code, direction), system_code, false};
}

Outcome last_failure(Direction direction)
{
    return failure(GetLastError(), direction);
}

constexpr Outcome PathNotFound{dos_error::PathNotFound, 0, false};

// INVALID_HANDLE_VALUE's number, which a cast cannot give a constant.
constexpr std::intptr_t NoHandle = -1;

constexpr unsigned HighHalfShift = 32;

HANDLE handle_of(File file)
{
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(file.handle);
}

File file_of(HANDLE handle)
{
    return File{reinterpret_cast<std::intptr_t>(handle)};
}

DWORD chunk_of(std::size_t count)
{
    constexpr std::size_t Largest = std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(count < Largest ? count : Largest);
}

HANDLE open_named(const wchar_t* name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags)
{
    return CreateFileW(name, access, sharing, nullptr, disposition, flags, nullptr);
}

HANDLE standard_stream_handle(Stream stream)
{
    return handle_of(File{standard_handle(stream)});
}

// A name refused because another handle writes to it, when that handle is the
// shell's own standard output or error ("> file", "2>> file"): opened beside
// it when it lets others write too, else, for writing, through a copy of it,
// the one way in that cmd's "> file" leaves.
HANDLE open_beside_standard_stream(const wchar_t* name, DWORD access, DWORD flags)
{
    Stream stream = Stream::Output;
    if (!standard_stream_of(name, stream)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE beside = open_named(name, access, ShareWithStandardStream, OPEN_EXISTING, flags);
    if (beside != INVALID_HANDLE_VALUE || access != GENERIC_WRITE) {
        return beside;
    }
    HANDLE copy = nullptr;
    const HANDLE process = GetCurrentProcess();
    if (DuplicateHandle(process, standard_stream_handle(stream), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ==
        0) {
        return INVALID_HANDLE_VALUE;
    }
    return copy;
}

Outcome open_existing_named(const wchar_t* name, DWORD access, DWORD flags, Direction direction, File& file)
{
    HANDLE handle = open_named(name, access, ShareForReading, OPEN_EXISTING, flags);
    const DWORD error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && may_open_beside_a_stream(error)) {
        handle = open_beside_standard_stream(name, access, flags);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return failure(error, direction);
    }
    file = file_of(handle);
    return Succeeded;
}

bool is_dot_entry(const wchar_t* name)
{
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

// The place's name, into named, as the calls take it.
const wchar_t* entry_of(const OutputPlace& place, SystemName& named)
{
    for (std::size_t unit = 0; unit < named.size(); ++unit) {
        std::memcpy(&named[unit], place.entry.data() + unit * sizeof(wchar_t), sizeof(wchar_t));
        if (named[unit] == L'\0') {
            break;
        }
    }
    return named.data();
}

// The name in named, with its NUL, kept by the place.
void keep_entry(OutputPlace& place, const SystemName& named)
{
    const std::size_t units = std::wcslen(named.data()) + 1;
    std::memcpy(place.entry.data(), named.data(), units * sizeof(wchar_t));
}

// --- the interface --------------------------------------------------------

class WindowsSystem final : public System {
public:
    Outcome write_stream(Stream stream, const unsigned char* bytes, std::size_t count) override
    {
        return stream_writers_.write(stream, bytes, count);
    }

    bool stat_stream(Stream stream, FileFacts& facts) override
    {
        const File file{standard_handle(stream)};
        return handle_of(file) != INVALID_HANDLE_VALUE && !facts_of(file, facts).failed();
    }

    Outcome open_input(const char* name, File& file) override
    {
        SystemName named;
        if (!system_name(name, named.data(), named.size())) {
            return PathNotFound;
        }
        // A folder cannot be opened without backup semantics: "access denied".
        constexpr DWORD Flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
        return open_existing_named(named.data(), GENERIC_READ, Flags, Direction::Reading, file);
    }

    Outcome stat(File file, FileFacts& facts) override { return facts_of(file, facts); }

    Outcome stat_name(const char* name, FileFacts& facts) override
    {
        SystemName named;
        return system_name(name, named.data(), named.size()) ? facts_of_name(named.data(), facts) : PathNotFound;
    }

    // Windows has no folders that several users share with rules for links,
    // so the whole name is opened at once and no folder is held.
    Outcome find_output(const char* name, OutputPlace& place) override
    {
        place = {};
        SystemName named;
        if (!system_name(name, named.data(), named.size())) {
            return PathNotFound;
        }
        keep_entry(place, named);
        const Outcome looked = facts_of_name(named.data(), place.facts);
        if (!looked.failed()) {
            place.kind = EntryKind::Present;
            return Succeeded;
        }
        if (static_cast<DWORD>(looked.system_code) != ERROR_FILE_NOT_FOUND) {
            return looked;
        }
        place.kind = missing_entry_kind(GetFileAttributesW(named.data()));
        return Succeeded;
    }

    // A look by the whole name costs one call, and a folder handle would not
    // save it: no folder is held, and the caller finds each name whole.
    Outcome find_folder(const char* /*name*/, Folder& /*folder*/) override
    {
        return failure(ERROR_NOT_SUPPORTED, Direction::Reading);
    }

    // No folder is ever held here, so none can be found from, nor closed.
    Outcome find_output_from(const Folder& /*folder*/, const char* /*name*/, OutputLook& look,
                             OutputPlace& /*place*/) override
    {
        look.kept = false;
        return failure(ERROR_INVALID_HANDLE, Direction::Writing);
    }

    void close_folder(File /*folder*/) override {}

    Outcome open_existing(const OutputPlace& place, Access access, File& file) override
    {
        const DWORD rights = access == Access::ReadingAndWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
        SystemName named;
        Outcome outcome =
            open_existing_named(entry_of(place, named), rights, FILE_ATTRIBUTE_NORMAL, Direction::Writing, file);
        // A device or pipe is taken as there by its name alone, and one that
        // is not there is not found, as the system says; only a file looked
        // at may have gone since.
        const bool device = place.facts.kind == FileKind::Pipe || place.facts.kind == FileKind::CharacterDevice;
        outcome.name_changed = !device && static_cast<DWORD>(outcome.system_code) == ERROR_FILE_NOT_FOUND;
        return outcome;
    }

    // Windows' files carry no permission bits to take from the model.
    Outcome create_new(const OutputPlace& place, const FileFacts& /*model*/, File& file) override
    {
        // Exclusively: a file or link put in the name's place meanwhile makes
        // this fail, and the name is looked at again.  With the right to
        // delete it, which an interrupt may need (remove_on_interrupt).
        SystemName named;
        const HANDLE handle = open_named(entry_of(place, named), GENERIC_WRITE | DELETE, ShareForReading, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL);
        if (handle != INVALID_HANDLE_VALUE) {
            file = file_of(handle);
            return Succeeded;
        }
        const DWORD error = GetLastError();
        Outcome outcome = failure(error, Direction::Writing);
        outcome.name_changed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return outcome;
    }

    void remove_on_interrupt(const OutputPlace& /*place*/, File file) override
    {
        platform::remove_on_interrupt(file.handle);
    }

    void keep_on_interrupt() override { platform::keep_on_interrupt(); }

    // Marked for deletion by its handle, which reaches no other file whatever
    // its name has become; the system removes it when the handle is closed.
    Outcome remove_new(const OutputPlace& /*place*/, File file) override
    {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        return SetFileInformationByHandle(handle_of(file), FileDispositionInfo, &disposition, sizeof disposition) != 0
                   ? Succeeded
                   : last_failure(Direction::Writing);
    }

    // The output was opened sharing nothing but reading: a second run cannot
    // open it for writing meanwhile, and gets "sharing violation" from the
    // system itself.
    Outcome lock_for_writing(File /*file*/) override { return Succeeded; }

    // Nothing was taken but the sharing, which goes with the handle.
    void unlock(File /*file*/) override {}

    // The input too was opened sharing nothing but reading: a run that would
    // write it as its output gets "sharing violation", and one already
    // writing it made the open fail so.
    Outcome lock_for_reading(File /*file*/) override { return Succeeded; }

    Outcome truncate(File file) override
    {
        const HANDLE handle = handle_of(file);
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            return Succeeded;
        }
        if (SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(handle) == 0) {
            return last_failure(Direction::Writing);
        }
        return Succeeded;
    }

    // A read at an offset moves the file's pointer too: it is put back at the
    // start, where it was just after the open.
    Outcome read_at(File file, std::uint64_t offset, unsigned char* into, std::size_t capacity,
                    std::size_t& delivered) override
    {
        DWORD count = 0;
        delivered = 0;
        OVERLAPPED at_offset{};
        at_offset.Offset = static_cast<DWORD>(offset);
        at_offset.OffsetHigh = static_cast<DWORD>(offset >> HighHalfShift);
        const HANDLE handle = handle_of(file);
        if (ReadFile(handle, into, chunk_of(capacity), &count, &at_offset) == 0 && GetLastError() != ERROR_HANDLE_EOF) {
            return last_failure(Direction::Reading);
        }
        if (SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0) {
            return last_failure(Direction::Reading);
        }
        delivered = count;
        return Succeeded;
    }

    Outcome read_some(File file, unsigned char* into, std::size_t capacity, std::size_t& delivered) override
    {
        DWORD count = 0;
        delivered = 0;
        if (ReadFile(handle_of(file), into, chunk_of(capacity), &count, nullptr) != 0) {
            delivered = count;
            return Succeeded;
        }
        // A pipe whose writer has closed it has ended.
        const DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? Succeeded : failure(error, Direction::Reading);
    }

    Outcome write_all(File file, const unsigned char* bytes, std::size_t count) override
    {
        const HANDLE handle = handle_of(file);
        const WriteEnd end =
            write_whole(bytes, count, [handle](const unsigned char* units, DWORD units_count, DWORD& stored) {
                return WriteFile(handle, units, units_count, &stored, nullptr) != 0;
            });
        switch (end) {
        case WriteEnd::Whole:
            return Succeeded;
        case WriteEnd::StoredNothing:
            return {dos_error::DiskFull, 0, false};
        case WriteEnd::Failed:
            break;
        }
        return last_failure(Direction::Writing);
    }

    Outcome close(File file, Direction direction) override
    {
        return CloseHandle(handle_of(file)) != 0 ? Succeeded : last_failure(direction);
    }

    Outcome duplicate_standard(Direction direction, File& file) override
    {
        const HANDLE stream = direction == Direction::Reading ? handle_of(File{standard_input_handle()})
                                                              : standard_stream_handle(Stream::Output);
        if (stream == INVALID_HANDLE_VALUE) {
            return failure(ERROR_INVALID_HANDLE, direction);
        }
        HANDLE copy = nullptr;
        const HANDLE process = GetCurrentProcess();
        if (DuplicateHandle(process, stream, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
            return last_failure(direction);
        }
        file = file_of(copy);
        return Succeeded;
    }

    Outcome set_modified(File file, const FileTime& time) override
    {
        const auto ticks = static_cast<std::uint64_t>(ticks_from_file_time(time));
        FILETIME written{};
        written.dwLowDateTime = static_cast<DWORD>(ticks);
        written.dwHighDateTime = static_cast<DWORD>(ticks >> HighHalfShift);
        return SetFileTime(handle_of(file), nullptr, nullptr, &written) != 0 ? Succeeded
                                                                             : last_failure(Direction::Writing);
    }

    // cmd passes "*.txt" on as typed: the program expands the last part of
    // the name itself.  The batch puts the matches in order.
    Outcome expand(const char* pattern, NameVisitor& visit) override
    {
        const std::size_t folder_length = folder_part_length(pattern);
        if (!has_wildcard(pattern + folder_length)) {
            visit.visit(pattern);
            return Succeeded;
        }
        // The pattern in the system's form, its last part in UTF-16, and a
        // match as the batch is given it.
        SystemName named;
        SystemName pattern_part;
        std::array<char, LongestName> match_name{};
        auto* const part_units = reinterpret_cast<char16_t*>(pattern_part.data());
        if (!system_name(pattern, named.data(), named.size()) ||
            utf16_from_utf8(pattern + folder_length, part_units, pattern_part.size()) == pattern_part.size()) {
            return PathNotFound;
        }
        WIN32_FIND_DATAW found{};
        const HANDLE search =
            FindFirstFileExW(named.data(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND ? Succeeded : failure(error, Direction::Reading);
        }
        Outcome outcome = Succeeded;
        do {
            if (!is_listed_by_patterns(found.dwFileAttributes) || is_dot_entry(found.cFileName) ||
                !matches_pattern(pattern_part.data(), found.cFileName)) {
                continue;
            }
            if (match_name_of(pattern, folder_length, found.cFileName, match_name.data(), match_name.size())) {
                visit.visit(match_name.data());
            } else {
                outcome = PathNotFound;
            }
        } while (FindNextFileW(search, &found) != 0);
        const DWORD error = GetLastError();
        // A search that was only read: nothing to lose in ending it.
        (void)FindClose(search);
        return error == ERROR_NO_MORE_FILES ? outcome : failure(error, Direction::Reading);
    }

    // cmd writes what its commands show into a file in the console's code
    // page, and without a console in the system's ANSI code page, which a code
    // page of 0 stands for.
    unsigned list_code_page() override
    {
        const UINT console = GetConsoleOutputCP();
        return console != 0 ? console : GetACP();
    }

    std::size_t utf8_from_code_page(unsigned code_page, const char* bytes, std::size_t count, char* text,
                                    std::size_t capacity) override
    {
        // The name in UTF-16.
        SystemName listed_name;
        if (count > listed_name.size()) {
            return capacity;
        }
        // No bytes are no units, which the call itself would take for a failure.
        const int units = count == 0
                              ? 0
                              : MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(count),
                                                    listed_name.data(), static_cast<int>(listed_name.size()));
        if (count > 0 && units <= 0) {
            return capacity;
        }
        return utf8_from_utf16(reinterpret_cast<const char16_t*>(listed_name.data()), static_cast<std::size_t>(units),
                               text, capacity);
    }

    void describe_error(int system_code, char* text, std::size_t capacity) override
    {
        describe_system_code(system_code, text, capacity);
    }

    // The helper thread and what it shares with the first.
    WindowsThreads& threads() { return threads_; }

    void keep_standard_handles(const StandardHandles& taken) { standard_handles_ = taken; }
    [[nodiscard]] const StandardHandles& standard_handles() const { return standard_handles_; }

private:
    StandardStreamWriters stream_writers_;
    WindowsThreads threads_;
    // None until the process's start takes them.
    StandardHandles standard_handles_{NoHandle, NoHandle, NoHandle};
};

WindowsSystem windows_system;

}  // namespace

System& this_system()
{
    return windows_system;
}

Threads& this_threads()
{
    return windows_system.threads();
}

void keep_standard_handles(const StandardHandles& taken)
{
    windows_system.keep_standard_handles(taken);
}

std::intptr_t standard_handle(Stream stream)
{
    const StandardHandles& handles = windows_system.standard_handles();
    return stream == Stream::Output ? handles.output : handles.error;
}

std::intptr_t standard_input_handle()
{
    return windows_system.standard_handles().input;
}

}  // namespace quorvel::platform
