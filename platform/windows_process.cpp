// Starting and ending the process on Windows, and what its error codes mean.
#include "platform/windows_process.h"

#include "platform/dos_error.h"
#include "platform/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <array>
#include <atomic>
#include <cwchar>

namespace quorvel::platform {

namespace {

// The longest command line that Windows passes, in UTF-16 units, with the NUL.
// Each unit of an argument gives at most three UTF-8 bytes, and each argument
// takes at least one unit and a separator beside its NUL.
constexpr std::size_t LongestCommandLine = 32768;
constexpr std::size_t MostArguments = LongestCommandLine / 2 + 1;
constexpr std::size_t ArgumentBytes = LongestCommandLine * 3 + MostArguments;

// The DOS critical errors, 19 to 31 as last-error codes: 150 plus their code.
constexpr DWORD FirstCriticalError = ERROR_WRITE_PROTECT;
constexpr DWORD LastCriticalError = ERROR_GEN_FAILURE;

constexpr std::size_t MostDescriptionUnits = 512;
constexpr DWORD DefaultLanguage = 0;

constexpr Outcome PathNotFound{dos_error::PathNotFound, 0, false};

UINT status_when_interrupted = 0;

// The timer that ends an interrupted run whose last word the console never
// takes; made at the interrupt, it lives as long as the process.
HANDLE last_word_timer = nullptr;

// The new output that an interrupt removes, taken by the handler's thread
// alone: the thread that converts may be closing it meanwhile.
constexpr std::intptr_t NoFile = 0;
std::atomic<std::intptr_t> doomed_handle{NoFile};
std::atomic<bool> ending{false};
HANDLE input_handle = INVALID_HANDLE_VALUE;
HANDLE output_handle = INVALID_HANDLE_VALUE;
HANDLE error_handle = INVALID_HANDLE_VALUE;

struct ArgumentStorage {
    std::array<const char*, MostArguments + 1> values;
    std::array<char, ArgumentBytes> bytes;
};
ArgumentStorage argument_storage;

std::array<wchar_t, MostDescriptionUnits> description;

BOOL WINAPI end_on_interrupt(DWORD event)
{
    if (is_interrupt(event)) {
        end_as_interrupted();
    }
    return FALSE;
}

// A parent can pass a handle number that is not open in this process; a file
// opened later could then be given that number, and the console's texts would
// land in it.  Such a stream, like a missing one, is never written to.
HANDLE taken(DWORD which)
{
    const HANDLE given = GetStdHandle(which);
    if (given == nullptr || given == INVALID_HANDLE_VALUE) {
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(NO_ERROR);
    if (GetFileType(given) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return INVALID_HANDLE_VALUE;
    }
    return given;
}

// The arguments as UTF-8, in fixed storage, from the UTF-16 command line that
// the C run time's argv can only give in the local code page.
Outcome arguments_from_command_line(Arguments& arguments)
{
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        const auto error = static_cast<int>(GetLastError());
        return {dos_error_from_system(error, Direction::Reading), error, false};
    }
    if (count < 0 || static_cast<std::size_t>(count) > MostArguments) {
        return PathNotFound;
    }
    std::size_t used = 0;
    for (std::size_t index = 0; index < static_cast<std::size_t>(count); ++index) {
        const auto* units = reinterpret_cast<const char16_t*>(wide[index]);
        const std::size_t capacity = argument_storage.bytes.size() - used;
        char* const into = argument_storage.bytes.data() + used;
        const std::size_t length = utf8_from_utf16(units, std::wcslen(wide[index]), into, capacity);
        if (length == capacity) {
            return PathNotFound;
        }
        argument_storage.values[index] = into;
        used += length + 1;
    }
    argument_storage.values[static_cast<std::size_t>(count)] = nullptr;
    // The array is the system's and lives as long as the process.
    arguments = {count, argument_storage.values.data()};
    return Succeeded;
}

}  // namespace

std::intptr_t standard_handle(Stream stream)
{
    return reinterpret_cast<std::intptr_t>(stream == Stream::Output ? output_handle : error_handle);
}

std::intptr_t standard_input_handle()
{
    return reinterpret_cast<std::intptr_t>(input_handle);
}

Outcome prepare_process(int /*argc*/, char** /*argv*/, int interrupted_status, Arguments& arguments)
{
    status_when_interrupted = static_cast<UINT>(interrupted_status);
    // A run started with Ctrl-C ignored (a new process group, or a parent that
    // turned it off) keeps ignoring it: the system does not call this handler
    // then.  Adding a handler cannot fail.
    (void)SetConsoleCtrlHandler(end_on_interrupt, TRUE);
    // A drive with no medium, a write-protected disk or a failing device is
    // told by its error number, never by a dialog box waiting for the user.
    (void)SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    input_handle = taken(STD_INPUT_HANDLE);
    output_handle = taken(STD_OUTPUT_HANDLE);
    error_handle = taken(STD_ERROR_HANDLE);
    return arguments_from_command_line(arguments);
}

void exit_process(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

namespace {

bool is_capital(wchar_t letter)
{
    return letter >= L'A' && letter <= L'Z';
}

}  // namespace

void describe_system_code(int system_code, char* text, std::size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    text[0] = '\0';
    constexpr DWORD Flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    std::size_t length = FormatMessageW(Flags, nullptr, static_cast<DWORD>(system_code), DefaultLanguage,
                                        description.data(), static_cast<DWORD>(description.size()), nullptr);
    // The system's sentences end in a full stop and a line end; the line the
    // words go into has its own.
    while (length > 0 && std::wcschr(L"\r\n. ", description[length - 1]) != nullptr) {
        --length;
    }
    // A sentence of its own there, the words follow "NAME: " here, as the
    // program's own do, in lower case ("file not found"); a word in capitals
    // such as "CRC" keeps them.
    if (length > 1 && is_capital(description[0]) && !is_capital(description[1])) {
        description[0] = static_cast<wchar_t>(description[0] - L'A' + L'a');
    }
    const auto* units = reinterpret_cast<const char16_t*>(description.data());
    // Words too long for the room lose their end, never their NUL.
    while (length > 0 && utf8_from_utf16(units, length, text, capacity) == capacity) {
        --length;
    }
    if (length == 0) {
        text[0] = '\0';
    }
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
        // Windows keeps the DOS error numbers for these.
        return code;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return dos_error::PathNotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return dos_error::DiskFull;
    case ERROR_BROKEN_PIPE:
    // What a write gets from a pipe whose reader has closed it: Windows says
    // the pipe is being closed, Wine that it is not connected.
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return dos_error::BrokenPipe;
    default:
        break;
    }
    if (error >= FirstCriticalError && error <= LastCriticalError) {
        return dos_error::CriticalErrorBase + static_cast<int>(error - FirstCriticalError);
    }
    return dos_error::GeneralFailure;
}

namespace {

// Marked for deletion by its handle, which reaches no other file whatever its
// name has become; the system removes it as the process ends and closes it.
void remove_doomed_output()
{
    const std::intptr_t handle = doomed_handle.exchange(NoFile);
    if (handle == NoFile) {
        return;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    (void)SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), FileDispositionInfo, &disposition,
                                     sizeof disposition);
}

VOID CALLBACK end_when_last_word_waits(PVOID /*unused*/, BOOLEAN /*fired*/)
{
    end_as_interrupted();
}

}  // namespace

bool end_as_interrupted_after(unsigned milliseconds)
{
    return CreateTimerQueueTimer(&last_word_timer, nullptr, end_when_last_word_waits, nullptr, milliseconds, 0,
                                 WT_EXECUTEONLYONCE) != FALSE;
}

void end_as_interrupted()
{
    // One ending: whichever of the last word's end and the timer comes
    // second waits for the first one's, which ends every thread.
    if (ending.exchange(true)) {
        Sleep(INFINITE);
    }
    remove_doomed_output();
    ExitProcess(status_when_interrupted);
}

void end_on_broken_pipe(int status)
{
    // One ending, as for an interrupt: an interrupt already ending the run
    // keeps its own, and its status.
    if (ending.exchange(true)) {
        Sleep(INFINITE);
    }
    remove_doomed_output();
    ExitProcess(static_cast<UINT>(status));
}

void remove_on_interrupt(std::intptr_t handle)
{
    doomed_handle.store(handle);
}

void keep_on_interrupt()
{
    doomed_handle.store(NoFile);
    // The handler may hold the handle now: no file is opened after this one
    // that the handle's number could come to stand for, as the process ends.
    if (ending.load()) {
        Sleep(INFINITE);
    }
}

bool is_interrupt(std::uint32_t event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
           event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace quorvel::platform
