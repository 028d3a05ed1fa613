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

// How long an interrupt waits for the console: for a write under way to end,
// so that its last word comes after it, and for the last word itself.  A
// console that nobody reads may never take the write: the run then ends
// without the last word, or with part of it, which nobody would see.
constexpr DWORD LastWordWaitMilliseconds = 1000;

constexpr std::intptr_t NoFile = 0;

// Where the console's write stands, for the handler, which runs on a thread
// of its own beside the one that writes the console.
enum ConsoleWriteState : int { Idle, Writing, InterruptWaiting, Ending };

// What the console-control handlers reach, on the thread the system starts
// for them, and the ending that a broken pipe shares with them: how the run
// ends, its last word, the console's write and the file to remove.  The one
// state of the process that is not an object's: a handler is given no object.
struct HandlerState {
    UINT status_when_interrupted = 0;
    // The timer that ends an interrupted run whose last word the console never
    // takes; made at the interrupt, it lives as long as the process.
    HANDLE last_word_timer = nullptr;
    // The new output that an interrupt removes, taken by the handler's thread
    // alone: the thread that converts may be closing it meanwhile.
    std::atomic<std::intptr_t> doomed_handle{NoFile};
    std::atomic<bool> ending{false};
    // The handler reads these once.
    volatile Task interrupt_hook = nullptr;
    void* volatile interrupt_context = nullptr;
    bool hook_handler_added = false;
    std::atomic<int> console_write{Idle};
    std::atomic<DWORD> ending_thread{0};
    std::atomic<bool> handler_ending{false};
};
HandlerState handler_state;

// The arguments in UTF-8, which the process keeps to its end: the driver holds
// them as the C library's argv would be held.

struct ArgumentStorage {
    std::array<const char*, MostArguments + 1> values;
    std::array<char, ArgumentBytes> bytes;
};
ArgumentStorage argument_storage;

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

Outcome prepare_process(int /*argc*/, char** /*argv*/, int interrupted_status, Arguments& arguments)
{
    handler_state.status_when_interrupted = static_cast<UINT>(interrupted_status);
    // A run started with Ctrl-C ignored (a new process group, or a parent that
    // turned it off) keeps ignoring it: the system does not call this handler
    // then.  Adding a handler cannot fail.
    (void)SetConsoleCtrlHandler(end_on_interrupt, TRUE);
    // A drive with no medium, a write-protected disk or a failing device is
    // told by its error number, never by a dialog box waiting for the user.
    (void)SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    keep_standard_handles({reinterpret_cast<std::intptr_t>(taken(STD_INPUT_HANDLE)),
                           reinterpret_cast<std::intptr_t>(taken(STD_OUTPUT_HANDLE)),
                           reinterpret_cast<std::intptr_t>(taken(STD_ERROR_HANDLE))});
    return arguments_from_command_line(arguments);
}

void exit_process(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

void describe_system_code(int system_code, char* text, std::size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    text[0] = '\0';
    constexpr DWORD Flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    std::array<wchar_t, MostDescriptionUnits> description{};
    std::size_t length = FormatMessageW(Flags, nullptr, static_cast<DWORD>(system_code), DefaultLanguage,
                                        description.data(), static_cast<DWORD>(description.size()), nullptr);
    // The system's sentences end in a full stop and a line end; the line the
    // words go into has its own.  Their case is theirs: the driver fits them
    // to the line.
    while (length > 0 && std::wcschr(L"\r\n. ", description[length - 1]) != nullptr) {
        --length;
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
    const std::intptr_t handle = handler_state.doomed_handle.exchange(NoFile);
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
    return CreateTimerQueueTimer(&handler_state.last_word_timer, nullptr, end_when_last_word_waits, nullptr,
                                 milliseconds, 0, WT_EXECUTEONLYONCE) != FALSE;
}

void end_as_interrupted()
{
    // One ending: whichever of the last word's end and the timer comes
    // second waits for the first one's, which ends every thread.
    if (handler_state.ending.exchange(true)) {
        Sleep(INFINITE);
    }
    remove_doomed_output();
    ExitProcess(handler_state.status_when_interrupted);
}

void end_on_broken_pipe(int status)
{
    // One ending, as for an interrupt: an interrupt already ending the run
    // keeps its own, and its status, from the moment its handler starts on
    // the last word, before it takes the ending itself.
    if (handler_state.handler_ending.load() || handler_state.ending.exchange(true)) {
        Sleep(INFINITE);
    }
    remove_doomed_output();
    ExitProcess(static_cast<UINT>(status));
}

void remove_on_interrupt(std::intptr_t handle)
{
    handler_state.doomed_handle.store(handle);
}

void keep_on_interrupt()
{
    handler_state.doomed_handle.store(NoFile);
    // The handler may hold the handle now: no file is opened after this one
    // that the handle's number could come to stand for, as the process ends.
    if (handler_state.ending.load()) {
        Sleep(INFINITE);
    }
}

bool is_interrupt(std::uint32_t event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
           event == CTRL_SHUTDOWN_EVENT;
}

namespace {

// Added after the handler that ends the process, so called before it: it says
// its last word and lets that handler go on.  While the console is being
// written, the end of that write ends the process instead, and this thread
// waits for it, for a while; and a timer ends the process after that while,
// whichever thread's last word is still waiting then.
BOOL WINAPI say_last_word(DWORD event)
{
    const Task hook = handler_state.interrupt_hook;
    if (!is_interrupt(event) || hook == nullptr) {
        return FALSE;
    }
    // A second Ctrl-C while the first is ending the run waits for that end:
    // one thread alone may write the last word.
    if (handler_state.handler_ending.exchange(true)) {
        Sleep(INFINITE);
    }
    handler_state.ending_thread.store(GetCurrentThreadId());
    // The last word may never get out, whoever writes it: a paused console,
    // or a terminal that nobody reads, holds its write for ever.  Without the
    // timer the run ends now, and the word is lost.
    if (!end_as_interrupted_after(LastWordWaitMilliseconds)) {
        end_as_interrupted();
    }
    int seen = Idle;
    if (!handler_state.console_write.compare_exchange_strong(seen, Ending) && seen == Writing &&
        handler_state.console_write.compare_exchange_strong(seen, InterruptWaiting)) {
        Sleep(LastWordWaitMilliseconds);
        // Unless the write's end has taken the ending over meanwhile.
        int still_waiting = InterruptWaiting;
        if (handler_state.console_write.compare_exchange_strong(still_waiting, Ending)) {
            end_as_interrupted();
        }
        Sleep(INFINITE);
    }
    hook(handler_state.interrupt_context);
    return FALSE;
}

}  // namespace

void set_interrupt_hook(Task hook, void* context)
{
    handler_state.interrupt_hook = nullptr;
    handler_state.interrupt_context = context;
    handler_state.interrupt_hook = hook;
    if (hook != nullptr && !handler_state.hook_handler_added) {
        handler_state.hook_handler_added = SetConsoleCtrlHandler(say_last_word, TRUE) != FALSE;
    }
}

void begin_console_write()
{
    int seen = Idle;
    if (handler_state.console_write.compare_exchange_strong(seen, Writing) || seen != Ending) {
        return;
    }
    // The run is ending on the handler's thread, which is writing its last
    // word: this thread writes nothing more.
    if (handler_state.ending_thread.load() != GetCurrentThreadId()) {
        Sleep(INFINITE);
    }
}

void end_console_write()
{
    int writing = Writing;
    if (handler_state.console_write.compare_exchange_strong(writing, Idle)) {
        return;
    }
    // The last word itself, on the thread that is ending the run: that thread
    // goes on to the end.
    if (writing == Ending && handler_state.ending_thread.load() == GetCurrentThreadId()) {
        return;
    }
    // An interrupt came during the write.  Whichever of this thread and the
    // handler, which waits for a while only, takes the ending ends the run.
    handler_state.ending_thread.store(GetCurrentThreadId());
    if (writing == InterruptWaiting && handler_state.console_write.compare_exchange_strong(writing, Ending)) {
        const Task hook = handler_state.interrupt_hook;
        if (hook != nullptr) {
            hook(handler_state.interrupt_context);
        }
        end_as_interrupted();
    }
    Sleep(INFINITE);
}

bool interrupt_waiting()
{
    return handler_state.console_write.load() == InterruptWaiting;
}

}  // namespace quorvel::platform
