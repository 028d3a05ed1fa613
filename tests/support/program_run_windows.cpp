#include "support/program_run.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <string>

namespace quorvel::testing {

namespace {

constexpr int StartAttempts = 3;

std::wstring wide_of_utf8(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The three-byte form of a surrogate, as the program writes a name that
// Windows may hold and UTF-8 proper cannot: ED, A0 to BF, and a continuation
// byte, carrying the unit's low twelve bits.
constexpr unsigned char SurrogateLead = 0xED;
constexpr unsigned char FirstSurrogateMiddle = 0xA0;
constexpr unsigned char LastSurrogateMiddle = 0xBF;
constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationMark = 0x80;
constexpr unsigned char ContinuationPayload = 0x3F;
constexpr unsigned ContinuationBits = 6;
constexpr wchar_t SurrogateUnitsBase = 0xD000;
constexpr std::size_t SurrogateFormLength = 3;

bool is_lone_surrogate_at(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    return at + SurrogateFormLength <= text.size() && byte(at) == SurrogateLead &&
           byte(at + 1) >= FirstSurrogateMiddle && byte(at + 1) <= LastSurrogateMiddle &&
           (byte(at + 2) & ContinuationMask) == ContinuationMark;
}

// UTF-8, where a lone surrogate may stand in its three-byte form (a name that
// is no UTF-8 proper, which Windows takes all the same), as UTF-16.
std::wstring wide_of(const std::string& text)
{
    std::wstring wide;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!is_lone_surrogate_at(text, at)) {
            continue;
        }
        wide += wide_of_utf8(text.substr(start, at - start));
        const auto middle = static_cast<unsigned char>(text[at + 1]);
        const auto last = static_cast<unsigned char>(text[at + 2]);
        wide += static_cast<wchar_t>(SurrogateUnitsBase | ((middle & ContinuationPayload) << ContinuationBits) |
                                     (last & ContinuationPayload));
        start = at + SurrogateFormLength;
        at += SurrogateFormLength - 1;
    }
    return wide + wide_of_utf8(text.substr(start));
}

// One argument as the program's command-line parser reads it back: in quotes
// when it holds a blank or a quote or is empty, with the backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        if (unit == L'"') {
            result.append(backslashes * 2 + 1, L'\\');
        } else {
            result.append(backslashes, L'\\');
        }
        backslashes = 0;
        result += unit;
    }
    result.append(backslashes * 2, L'\\');
    result += L'"';
    return result;
}

// This process's environment with the settings added, as CreateProcessW takes
// it: NAME=VALUE strings, each with its NUL, and one NUL more at the end.
std::wstring environment_with(const std::vector<std::string>& settings)
{
    std::wstring block;
    wchar_t* const current = GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        block.append(entry, std::wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(current);
    for (const std::string& setting : settings) {
        block += wide_of(setting);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

std::intptr_t value_of(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

HANDLE handle_of(std::intptr_t value)
{
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(value);
}

// Room in the pipe for all a run writes to standard error: it is read only
// once the console has ended, so the program must never wait for it.
constexpr DWORD ErrorsPipeRoom = 1 << 20;

Bytes read_to_end(HANDLE handle)
{
    Bytes all;
    unsigned char block[4096];
    DWORD got = 0;
    while (ReadFile(handle, block, sizeof block, &got, nullptr) != 0 && got > 0) {
        all.insert(all.end(), block, block + got);
    }
    CloseHandle(handle);
    return all;
}

}  // namespace

StartedRun start_process(const std::vector<std::string>& command, const RunOptions& options)
{
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    HANDLE console_read = nullptr;
    HANDLE console_write = nullptr;
    if (CreatePipe(&console_read, &console_write, &inherited, 0) == 0) {
        return {};
    }
    SetHandleInformation(console_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE errors_read = nullptr;
    HANDLE errors_write = nullptr;
    if (CreatePipe(&errors_read, &errors_write, &inherited, ErrorsPipeRoom) == 0) {
        CloseHandle(console_read);
        CloseHandle(console_write);
        return {};
    }
    SetHandleInformation(errors_read, HANDLE_FLAG_INHERIT, 0);

    const std::wstring program = wide_of(command.front());
    std::wstring command_line = quoted(program);
    for (auto word = command.begin() + 1; word != command.end(); ++word) {
        command_line += L' ';
        command_line += quoted(wide_of(*word));
    }
    if (!options.command_line_tail.empty()) {
        command_line += L' ';
        command_line += wide_of(options.command_line_tail);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Closed streams: the program is given no handles at all for them.
    startup.hStdInput = options.standard_streams_closed ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = options.standard_streams_closed ? nullptr : console_write;
    // As cmd's ">> file" opens it.
    HANDLE console_file = INVALID_HANDLE_VALUE;
    if (!options.console_file.empty()) {
        console_file =
            CreateFileW(wide_of(options.console_file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.hStdOutput = console_file;
    }
    startup.hStdError = errors_write;
    const std::wstring directory = wide_of(options.directory);
    std::wstring environment = environment_with(options.environment);
    PROCESS_INFORMATION process{};
    // Wine, loaded by many tests at once, now and then fails a start that
    // succeeds when tried again; the program itself has not run by then.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < StartAttempts && started == 0; ++attempt) {
        started =
            CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                           environment.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    }
    CloseHandle(console_write);
    CloseHandle(errors_write);
    if (console_file != INVALID_HANDLE_VALUE) {
        CloseHandle(console_file);
    }
    if (started == 0) {
        CloseHandle(console_read);
        CloseHandle(errors_read);
        return {};
    }
    CloseHandle(process.hThread);
    return {value_of(process.hProcess), value_of(console_read), value_of(errors_read)};
}

Bytes read_console_until(const StartedRun& run, const std::string& text)
{
    Bytes shown(text.size());
    std::size_t got = 0;
    DWORD count = 0;
    while (got < shown.size() &&
           ReadFile(handle_of(run.console), shown.data() + got, static_cast<DWORD>(shown.size() - got), &count,
                    nullptr) != 0 &&
           count > 0) {
        got += count;
    }
    shown.resize(got);
    return shown;
}

RunResult finish_program(const StartedRun& run)
{
    RunResult result;
    if (run.process == 0) {
        return result;
    }
    result.console = read_to_end(handle_of(run.console));
    result.errors = read_to_end(handle_of(run.errors));
    WaitForSingleObject(handle_of(run.process), INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(handle_of(run.process), &status) != 0) {
        result.exited = true;
        result.status = static_cast<int>(status);
    }
    CloseHandle(handle_of(run.process));
    return result;
}

}  // namespace quorvel::testing
