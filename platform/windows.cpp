// The platform layer on Windows: handles, the wide-character API and the
// last-error codes.  Nothing here goes through the C run time's files or
// console, so no byte is ever translated on the way in or out.
#include "platform/platform.h"

#include "common/dos_error.h"
#include "platform/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <array>
#include <cwchar>
#include <limits>

namespace quorvel::platform {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

constexpr UINT InterruptedStatus = 255;

// The longest command line and the longest name that Windows passes, in UTF-16
// units, with the NUL.
constexpr std::size_t LongestCommandLine = 32768;
constexpr std::size_t LongestWideName = 32768;
// Each unit of an argument gives at most three UTF-8 bytes, and each argument
// takes at least one unit and a separator beside its NUL.
constexpr std::size_t MostArguments = LongestCommandLine / 2 + 1;
constexpr std::size_t ArgumentBytes = LongestCommandLine * 3 + MostArguments;

// Names at least this long (the NUL included) are opened in the form that
// has no length limit.
constexpr std::size_t ShortNameLimit = MAX_PATH;
constexpr wchar_t WholeNamePrefix[] = L"\\\\?\\";
constexpr wchar_t WholeNetworkNamePrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";
constexpr wchar_t NetworkNamePrefix[] = L"\\\\";
constexpr std::size_t WholeNamePrefixLength = sizeof WholeNamePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t WholeNetworkNamePrefixLength = sizeof WholeNetworkNamePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t DevicePrefixLength = sizeof DevicePrefix / sizeof(wchar_t) - 1;
constexpr std::size_t NetworkNamePrefixLength = sizeof NetworkNamePrefix / sizeof(wchar_t) - 1;

// No file system of Windows takes a longer name for one directory or file; a
// longer one is "path not found" whatever the system would say.
constexpr std::size_t LongestComponent = 255;

// A volume serial number has 32 bits; files that are not on a volume (pipes,
// the console, the null device) get this one, and their handle as index, so
// that they never equal a file, nor each other.
constexpr std::uint64_t NoVolume = std::uint64_t{1} << 32U;
constexpr int IndexHighShift = 32;

// A name that a racing run keeps turning from missing into present and back;
// past this many turns the output is reported as refused.
constexpr int CreateAttempts = 8;

constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The input may be read by others while it is read here, never written; the
// output may be read by others, never written by a second run meanwhile.
constexpr DWORD ShareForReading = FILE_SHARE_READ;
// Unless the other writer is this run's own standard output, sent by the shell
// into the file (cmd's "> file" or ">> file"): the console is then silent.
constexpr DWORD ShareWithConsole = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The DOS critical errors, 19 to 31 as last-error codes: 150 plus their code.
constexpr DWORD FirstCriticalError = ERROR_WRITE_PROTECT;
constexpr DWORD LastCriticalError = ERROR_GEN_FAILURE;

HANDLE console_handle = INVALID_HANDLE_VALUE;

struct ArgumentStorage {
    std::array<const char*, MostArguments + 1> values;
    std::array<char, ArgumentBytes> bytes;
};
ArgumentStorage argument_storage;

// The name being opened, in the system's form; one at a time.
std::array<wchar_t, LongestWideName> wide_name;
std::array<wchar_t, LongestWideName + WholeNetworkNamePrefixLength> full_name;

[[noreturn]] void report_last_error(Direction direction, FailureSite site)
{
    report_failure(dos_error_from_system(static_cast<int>(GetLastError()), direction), site);
}

HANDLE handle_of(File file)
{
    return reinterpret_cast<HANDLE>(file.handle);
}

File file_of(HANDLE handle)
{
    return File{reinterpret_cast<std::intptr_t>(handle)};
}

bool starts_with(const wchar_t* text, const wchar_t* prefix, std::size_t length)
{
    return std::wcsncmp(text, prefix, length) == 0;
}

// --- start-up -------------------------------------------------------------

BOOL WINAPI end_on_interrupt(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(InterruptedStatus);
    }
    return FALSE;
}

// A run started with Ctrl-C ignored (a new process group, or a parent that
// turned it off) keeps ignoring it: the system does not call this handler then.
void handle_interrupt()
{
    // Cannot fail for a handler being added.
    (void)SetConsoleCtrlHandler(end_on_interrupt, TRUE);
}

// A drive with no medium, a write-protected disk or a failing device is
// reported by its error number, never by a dialog box waiting for the user.
void report_device_errors_by_number()
{
    (void)SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// A parent can pass a handle number that is not open in this process; a file
// opened later could then be given that number, and the console's texts would
// land in it.  Such a console, like a missing one, is never written to.
void take_console()
{
    const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
    if (given == nullptr || given == INVALID_HANDLE_VALUE) {
        return;
    }
    SetLastError(NO_ERROR);
    if (GetFileType(given) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return;
    }
    console_handle = given;
}

// The arguments as UTF-8, in fixed storage, from the UTF-16 command line that
// the C run time's argv can only give in the local code page.
Arguments arguments_from_command_line()
{
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        report_last_error(Direction::Reading, FailureSite::OpenInput);
    }
    if (count < 0 || static_cast<std::size_t>(count) > MostArguments) {
        report_failure(dos_error::PathNotFound, FailureSite::OpenInput);
    }
    std::size_t used = 0;
    for (std::size_t index = 0; index < static_cast<std::size_t>(count); ++index) {
        const auto* units = reinterpret_cast<const char16_t*>(wide[index]);
        const std::size_t capacity = argument_storage.bytes.size() - used;
        char* const into = argument_storage.bytes.data() + used;
        const std::size_t length = utf8_from_utf16(units, std::wcslen(wide[index]), into, capacity);
        if (length == capacity) {
            report_failure(dos_error::PathNotFound, FailureSite::OpenInput);
        }
        argument_storage.values[index] = into;
        used += length + 1;
    }
    argument_storage.values[static_cast<std::size_t>(count)] = nullptr;
    // The array is the system's and lives as long as the process.
    return {count, argument_storage.values.data()};
}

// --- names ----------------------------------------------------------------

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

// The whole-name form of the full path in full_name, which starts at offset:
// the prefix goes in front, over the room left for it.
const wchar_t* whole_form(std::size_t offset)
{
    const wchar_t* full = full_name.data() + offset;
    if (starts_with(full, WholeNamePrefix, WholeNamePrefixLength) ||
        starts_with(full, DevicePrefix, DevicePrefixLength)) {
        return full;
    }
    if (starts_with(full, NetworkNamePrefix, NetworkNamePrefixLength)) {
        wchar_t* const start = full_name.data() + offset + NetworkNamePrefixLength - WholeNetworkNamePrefixLength;
        std::wmemcpy(start, WholeNetworkNamePrefix, WholeNetworkNamePrefixLength);
        return start;
    }
    wchar_t* const start = full_name.data() + offset - WholeNamePrefixLength;
    std::wmemcpy(start, WholeNamePrefix, WholeNamePrefixLength);
    return start;
}

// The name as the wide-character calls take it.  A name too long for the
// ordinary form is made a full path and given the prefix that lifts the limit,
// so that it is opened whole; shorter names are left as they are, so that the
// system reads them as it always does (devices such as NUL included).
const wchar_t* system_name(const char* name, FailureSite site)
{
    auto* const units = reinterpret_cast<char16_t*>(wide_name.data());
    if (utf16_from_utf8(name, units, wide_name.size()) == wide_name.size() ||
        has_overlong_component(wide_name.data())) {
        report_failure(dos_error::PathNotFound, site);
    }
    const std::size_t offset = WholeNetworkNamePrefixLength;
    const DWORD room = static_cast<DWORD>(full_name.size() - offset);
    const DWORD length = GetFullPathNameW(wide_name.data(), room, full_name.data() + offset, nullptr);
    if (length == 0 || length < ShortNameLimit) {
        // A name the system cannot make full is refused by the open itself.
        return wide_name.data();
    }
    if (length >= room) {
        report_failure(dos_error::PathNotFound, site);
    }
    return whole_form(offset);
}

HANDLE open_named(const wchar_t* name, DWORD access, DWORD sharing, DWORD disposition, DWORD flags)
{
    return CreateFileW(name, access, sharing, nullptr, disposition, flags, nullptr);
}

bool on_a_volume(HANDLE handle)
{
    return GetFileType(handle) == FILE_TYPE_DISK;
}

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& information)
{
    const std::uint64_t index =
        (std::uint64_t{information.nFileIndexHigh} << IndexHighShift) | information.nFileIndexLow;
    return {information.dwVolumeSerialNumber, index};
}

// The identity of the file an open handle reaches; false for files that are
// not on a volume, and when the system cannot tell.
bool volume_identity(HANDLE handle, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!on_a_volume(handle) || GetFileInformationByHandle(handle, &information) == 0) {
        return false;
    }
    identity = identity_from(information);
    return true;
}

bool identity_of_wide_name(const wchar_t* name, FileIdentity& identity)
{
    // No access asked, every kind of sharing given: the look never stands in
    // the way of anyone, nor anyone in its way.  Directories are looked at too.
    const HANDLE handle = open_named(name, 0, ShareEverything, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = volume_identity(handle, identity);
    // A handle that was only looked through: nothing to lose in closing it.
    (void)CloseHandle(handle);
    return known;
}

// Whether the name reaches the file that standard output writes to.
bool reaches_console(const wchar_t* name)
{
    FileIdentity console{};
    FileIdentity named{};
    return console_identity(console) && identity_of_wide_name(name, named) && named == console;
}

// Opens a name that is refused because another handle writes to it: that is
// fine when the writer is standard output, silenced once the program sees it.
HANDLE open_beside_console(const wchar_t* name, DWORD access, DWORD disposition, DWORD flags)
{
    if (GetLastError() != ERROR_SHARING_VIOLATION || !reaches_console(name)) {
        return INVALID_HANDLE_VALUE;
    }
    return open_named(name, access, ShareWithConsole, disposition, flags);
}

// Something is there that opening as an existing file did not find: a link
// whose target is missing.  Creating its target could make a file anywhere.
bool is_dangling_link(const wchar_t* name)
{
    const DWORD attributes = GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

[[noreturn]] void refuse_output()
{
    report_failure(dos_error::AccessDenied, FailureSite::CreateOutput);
}

HANDLE open_existing_output(const wchar_t* name)
{
    const HANDLE handle = open_named(name, GENERIC_WRITE, ShareForReading, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE) {
        return handle;
    }
    const DWORD error = GetLastError();
    const HANDLE beside = open_beside_console(name, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    SetLastError(beside == INVALID_HANDLE_VALUE ? error : NO_ERROR);
    return beside;
}

DWORD chunk_of(std::size_t count)
{
    constexpr std::size_t Largest = std::numeric_limits<DWORD>::max();
    return static_cast<DWORD>(count < Largest ? count : Largest);
}

}  // namespace

// --- the interface --------------------------------------------------------

Arguments prepare_process(int /*argc*/, char** /*argv*/)
{
    handle_interrupt();
    report_device_errors_by_number();
    take_console();
    return arguments_from_command_line();
}

void write_console(const unsigned char* bytes, std::size_t count)
{
    if (console_handle == INVALID_HANDLE_VALUE) {
        return;
    }
    while (count > 0) {
        DWORD written = 0;
        if (WriteFile(console_handle, bytes, chunk_of(count), &written, nullptr) == 0 || written == 0) {
            return;
        }
        bytes += written;
        count -= written;
    }
}

bool console_identity(FileIdentity& identity)
{
    return console_handle != INVALID_HANDLE_VALUE && volume_identity(console_handle, identity);
}

File open_input(const char* name)
{
    const wchar_t* const wide = system_name(name, FailureSite::OpenInput);
    // A directory cannot be opened without backup semantics: "access denied".
    constexpr DWORD Flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE handle = open_named(wide, GENERIC_READ, ShareForReading, OPEN_EXISTING, Flags);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        handle = open_beside_console(wide, GENERIC_READ, OPEN_EXISTING, Flags);
        if (handle == INVALID_HANDLE_VALUE) {
            report_failure(dos_error_from_system(static_cast<int>(error), Direction::Reading), FailureSite::OpenInput);
        }
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (on_a_volume(handle) && GetFileInformationByHandle(handle, &information) != 0 &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        report_failure(dos_error::AccessDenied, FailureSite::OpenInput);
    }
    return file_of(handle);
}

bool identity_of_name(const char* name, FileIdentity& identity)
{
    return identity_of_wide_name(system_name(name, FailureSite::CreateOutput), identity);
}

File open_output(const char* name, File /*input*/)
{
    const wchar_t* const wide = system_name(name, FailureSite::CreateOutput);
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        HANDLE handle = open_existing_output(wide);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            if (is_dangling_link(wide)) {
                refuse_output();
            }
            // Exclusively: a file or link put in the name's place meanwhile makes
            // this fail, and the name is looked at again.
            handle = open_named(wide, GENERIC_WRITE, ShareForReading, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        }
        if (handle != INVALID_HANDLE_VALUE) {
            return file_of(handle);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            report_failure(dos_error_from_system(static_cast<int>(error), Direction::Writing),
                           FailureSite::CreateOutput);
        }
    }
    refuse_output();
}

FileIdentity identity_of(File file, FailureSite site)
{
    const HANDLE handle = handle_of(file);
    if (!on_a_volume(handle)) {
        return {NoVolume, static_cast<std::uint64_t>(file.handle)};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        report_last_error(Direction::Reading, site);
    }
    return identity_from(information);
}

// The output was opened sharing nothing but reading: a second run cannot open
// it for writing meanwhile, and gets "sharing violation" from the system.
void lock_output(File /*file*/) {}

void empty_output(File file)
{
    const HANDLE handle = handle_of(file);
    if (!on_a_volume(handle)) {
        return;
    }
    if (SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(handle) == 0) {
        report_last_error(Direction::Writing, FailureSite::CreateOutput);
    }
}

std::size_t read_some(File file, unsigned char* into, std::size_t capacity)
{
    DWORD delivered = 0;
    if (ReadFile(handle_of(file), into, chunk_of(capacity), &delivered, nullptr) != 0) {
        return delivered;
    }
    // A pipe whose writer has closed it has ended.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return 0;
    }
    report_failure(dos_error_from_system(static_cast<int>(error), Direction::Reading), FailureSite::ReadInput);
}

void write_all(File file, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        DWORD stored = 0;
        if (WriteFile(handle_of(file), bytes, chunk_of(count), &stored, nullptr) == 0) {
            report_last_error(Direction::Writing, FailureSite::WriteOutput);
        }
        if (stored == 0) {
            report_failure(dos_error::DiskFull, FailureSite::WriteOutput);
        }
        bytes += stored;
        count -= stored;
    }
}

void close_file(File file, FailureSite site)
{
    if (CloseHandle(handle_of(file)) == 0) {
        const Direction direction = site == FailureSite::CloseOutput ? Direction::Writing : Direction::Reading;
        report_last_error(direction, site);
    }
}

void exit_process(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

int dos_error_from_system(int code, Direction /*direction*/)
{
    const auto error = static_cast<DWORD>(code);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_SHARING_VIOLATION:
        // The same numbers as under MS-DOS.
        return code;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return dos_error::PathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return dos_error::DiskFull;
    default:
        break;
    }
    if (error >= FirstCriticalError && error <= LastCriticalError) {
        return dos_error::CriticalErrorBase + static_cast<int>(error - FirstCriticalError);
    }
    return dos_error::GeneralFailure;
}

}  // namespace quorvel::platform
