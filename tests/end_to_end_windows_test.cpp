// The real program on Windows: names as Windows users write them, files held by
// another run or by the shell's redirection, and Ctrl-C.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/end_to_end_cases.h"
#include "support/large_texts.h"
#include "support/program_run.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

// Names in UTF-8, as the program's own tables and the tests write them.
fs::path path_of(const std::string& utf8)
{
    return fs::u8path(utf8);
}

std::string utf8_of(const fs::path& path)
{
    return path.u8string();
}

// The system's own words for an error, as a line shows them: in UTF-8, without
// the full stop and line end that end its sentence, its first word in lower
// case as the program's own words are.
std::string system_words(DWORD error)
{
    std::array<wchar_t, 512> words{};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  words.data(), static_cast<DWORD>(words.size()), nullptr);
    while (length > 0 && std::wcschr(L"\r\n. ", words[length - 1]) != nullptr) {
        --length;
    }
    if (length > 1 && words[0] >= L'A' && words[0] <= L'Z' && !(words[1] >= L'A' && words[1] <= L'Z')) {
        words[0] = static_cast<wchar_t>(words[0] - L'A' + L'a');
    }
    return utf8_of(fs::path(std::wstring(words.data(), length)));
}

constexpr unsigned HighHalfShift = 32;

// A file's time of last write in the system's ticks of 100 ns since 1601,
// which the C++ library of MinGW tells only to the second.
std::uint64_t write_ticks(const fs::path& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) == 0) {
        return 0;
    }
    return (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << HighHalfShift) | data.ftLastWriteTime.dwLowDateTime;
}

bool set_write_ticks(const fs::path& file, std::uint64_t ticks)
{
    const HANDLE handle =
        CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> HighHalfShift)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    CloseHandle(handle);
    return set;
}

// The input of a run that the test feeds itself: a named pipe, which the
// program opens by its name like a file and reads until the test closes it.
class FedInput {
public:
    FedInput()
    {
        static int made = 0;
        name_ = "\\\\.\\pipe\\quorvel-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++);
        pipe_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                 nullptr);
    }
    ~FedInput() { close(); }
    FedInput(const FedInput&) = delete;
    FedInput& operator=(const FedInput&) = delete;

    [[nodiscard]] bool made() const { return pipe_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] const std::string& name() const { return name_; }

    // Waits until the program has opened the pipe, then gives it the bytes.
    bool feed(const std::string& bytes)
    {
        if (ConnectNamedPipe(pipe_, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) {
            return false;
        }
        DWORD written = 0;
        return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
               written == bytes.size();
    }

    void close()
    {
        if (pipe_ != INVALID_HANDLE_VALUE) {
            FlushFileBuffers(pipe_);
            CloseHandle(pipe_);
            pipe_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    std::string name_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

class WindowsEndToEnd : public ScratchDirectory {
protected:
    void TearDown() override
    {
        // Read-only files would stay behind.
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        ScratchDirectory::TearDown();
    }

    // The folder as a full name with its drive letter, such as C:\users\...
    std::string full(const std::string& name) const { return utf8_of(at(name).make_preferred()); }

    // Waits until the run that was started has made its output: it is then past
    // its start-up and waiting for input.
    bool wait_for(const fs::path& output) const
    {
        for (int tries = 0; tries < 1000 && !fs::exists(output); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(output);
    }
};

// --- names ------------------------------------------------------------------

class WindowsNaming : public WindowsEndToEnd, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(WindowsNaming, WritesWhereTheNameSays)
{
    const NamingCase& c = GetParam();
    fs::create_directories(at(c.input).parent_path());
    write_file(at(c.input), text("line\r"));
    const RunResult result = run(c.arguments.in(full("")));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and("\r\n")));
    EXPECT_EQ(hex(read_file(at(c.output))), hex(text("line\r\n")));
    EXPECT_EQ(entries().count(utf8_of(path_of(c.output).make_preferred())), 1U);
}

const std::string LongDirectory(150, 'd');
const std::string LongFile(150, 'f');
// "café", "日本" and "€" in UTF-8.
const std::string NonAscii = "caf\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xe2\x82\xac";

Arguments::Maker in_full(const std::string& input, const std::string& output = "")
{
    return [input, output](const std::string& folder) {
        std::vector<std::string> arguments{folder + input};
        if (!output.empty()) {
            arguments.push_back(folder + output);
        }
        return arguments;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsNaming,
    ::testing::Values(
        NamingCase{"BackslashDirectory", "a.b/pic.hqx", {"a.b\\pic.hqx"}, "a.b/pic.uue"},
        NamingCase{"BackslashOutput", "pic.hqx", {"pic.hqx", ".\\sub\\..\\out.uue"}, "out.uue"},
        NamingCase{"DriveLetterAndFullPath", "dir.x/PIC.HQX", in_full("dir.x\\PIC.HQX"), "dir.x/PIC.uue"},
        NamingCase{"DriveLetterWithoutDirectory", "PIC.HQX",
                   [](const std::string& folder) { return std::vector<std::string>{folder.substr(0, 2) + "PIC.HQX"}; },
                   "PIC.uue"},
        NamingCase{"NonAsciiName", NonAscii + ".hqx", {NonAscii + ".hqx"}, NonAscii + ".uue"},
        NamingCase{"NonAsciiOutput", "pic.hqx", {"pic.hqx", NonAscii}, NonAscii},
        // Past the 260 characters that the ordinary form of a name allows.
        NamingCase{"LongFullPath", LongDirectory + "/" + LongFile + ".hqx",
                   in_full(LongDirectory + "\\" + LongFile + ".hqx"), LongDirectory + "/" + LongFile + ".uue"},
        NamingCase{
            "LongNonAsciiPath",
            LongDirectory + "/" + NonAscii + "/" + LongFile + ".hqx",
            {LongDirectory + "\\" + NonAscii + "\\" + LongFile + ".hqx", LongDirectory + "\\" + NonAscii + "\\out"},
            LongDirectory + "/" + NonAscii + "/out"}),
    CaseName());

// Characters that no Windows name may hold ("/?x" is no usage request): the
// name is refused as "path not found".  The null device takes any output.
struct RefusedNameCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* location;
};

class WindowsRefusedName : public WindowsEndToEnd, public ::testing::WithParamInterface<RefusedNameCase> {};

TEST_P(WindowsRefusedName, ReportsPathNotFoundAndMakesNothing)
{
    const RefusedNameCase& c = GetParam();
    write_file(at("in.txt"), text("Kaz\r`\r"));
    const std::set<std::string> before = entries();
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("00" + std::to_string(c.status), c.location))));
    EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsRefusedName,
                         ::testing::Values(RefusedNameCase{"UsageRequestWithMore", {"/?x"}, 3, OpenInput},
                                           RefusedNameCase{"WildcardInInput", {"*.txt"}, 3, OpenInput},
                                           RefusedNameCase{"AngleBracketInOutput", {"in.txt", "a<b"}, 3, CreateOutput},
                                           RefusedNameCase{"PipeSignInOutput", {"in.txt", "a|b"}, 3, CreateOutput}),
                         CaseName());

// The version that Explorer's Details tab shows, and the manifest that the
// start reads, as Windows itself reads them from the program.
TEST_F(WindowsEndToEnd, ProgramCarriesItsVersionAndManifest)
{
    const std::wstring program = fs::u8path(QUORVEL_BINARY).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_NE(size, 0U);
    std::vector<unsigned char> info(size);
    ASSERT_NE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()), 0);
    void* value = nullptr;
    UINT length = 0;
    ASSERT_NE(VerQueryValueW(info.data(), L"\\", &value, &length), 0);
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000003U);
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000003U);
    const std::pair<const wchar_t*, std::string> strings[] = {
        {L"FileVersion", "0.3"},
        {L"ProductVersion", "0.3"},
        {L"ProductName", "Quorvel"},
        {L"FileDescription", "Quorvel, UUTool to standard uuencode converter"},
        {L"LegalCopyright", "Copyright (c) 2026 The Quorvel developers"},
    };
    for (const auto& [key, expected] : strings) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        ASSERT_NE(VerQueryValueW(info.data(), path.c_str(), &value, &length), 0) << utf8_of(fs::path(key));
        EXPECT_EQ(utf8_of(fs::path(std::wstring(static_cast<const wchar_t*>(value)))), expected)
            << utf8_of(fs::path(key));
    }

    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    const std::string manifest(bytes, SizeofResource(image, found));
    FreeLibrary(image);
    for (const char* wanted :
         {"<assemblyIdentity type=\"win32\" name=\"Quorvel\" version=\"0.3.0.0\" processorArchitecture=\"amd64\"/>",
          "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"}) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    }
}

// A slash and letters alone is a switch, as a Windows user types one: not a
// name, so no file "q" at the drive's root; no switch but /? is Quorvel's.
struct SwitchCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string refused;
};

class WindowsSwitch : public WindowsEndToEnd, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WindowsSwitch, IsRefusedAsNoOption)
{
    write_file(at("PIC.HQX"), text("Kaz\r`\r"));
    const bool root_file_before = fs::exists(fs::u8path("C:\\q"));
    const RunResult result = run(GetParam().arguments);
    EXPECT_EQ(result.status, 87);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: " + GetParam().refused + ": not an option; quorvel --help lists them\n");
    EXPECT_EQ(entries(), std::set<std::string>{"PIC.HQX"});
    EXPECT_EQ(fs::exists(fs::u8path("C:\\q")), root_file_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsSwitch,
                         ::testing::Values(SwitchCase{"QuietAfterTheInput", {"PIC.HQX", "/q"}, "/q"},
                                           SwitchCase{"HelpLetter", {"/h"}, "/h"},
                                           SwitchCase{"HelpWord", {"/help", "PIC.HQX"}, "/help"}),
                         CaseName());

// A name with a further separator stays a name: here one of a folder that
// is not there.
TEST_F(WindowsEndToEnd, SlashNameWithAFolderIsAName)
{
    const RunResult result = run({"/quorvel-none/a.txt"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("003", OpenInput))));
}

TEST_F(WindowsEndToEnd, NullDeviceTakesTheOutput)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    const RunResult result = run({"in.txt", "NUL"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and("\r\n")));
    EXPECT_EQ(entries(), std::set<std::string>{"in.txt"});
}

// The system's words for a failure follow the name in lower case, as the
// program's own do, though Windows writes them as a sentence of their own
// ("The system cannot find the file specified.").  Their text is the
// system's, and differs between Windows and Wine: only the case is the
// program's.
TEST_F(WindowsEndToEnd, SystemsWordsFollowTheNameInLowerCase)
{
    const RunResult result = run({"missing.txt"});
    EXPECT_EQ(result.status, 2);
    const std::string errors(result.errors.begin(), result.errors.end());
    const std::string before = "quorvel: missing.txt: ";
    ASSERT_EQ(errors.substr(0, before.size()), before) << errors;
    ASSERT_GT(errors.size(), before.size() + 1) << errors;
    EXPECT_TRUE(errors[before.size()] >= 'a' && errors[before.size()] <= 'z') << errors;
    EXPECT_EQ(errors.back(), '\n');
}

// Windows opens no folder as a file and says only "access denied": a folder
// named as the input or the output is said to be one, with status 5, and is
// not held open meanwhile.
TEST_F(WindowsEndToEnd, FolderAsTheInputOrTheOutputIsSaidToBeOne)
{
    fs::create_directory(at("dir.txt"));
    const RunResult result = run({"dir.txt"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("005", OpenInput))));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "quorvel: dir.txt: is a folder\n");
    EXPECT_EQ(entries(), std::set<std::string>{"dir.txt"});

    write_file(at("in.txt"), text("Kaz\r`\r"));
    const RunResult output = run({"in.txt", "dir.txt"});
    EXPECT_EQ(output.status, 5);
    EXPECT_EQ(hex(output.console), hex(banner_and(failure_report("005", CreateOutput))));
    EXPECT_EQ(std::string(output.errors.begin(), output.errors.end()), "quorvel: dir.txt: is a folder\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"dir.txt", "in.txt"}));
}

// A device or a pipe that is not there, as the output or the input, is "file
// not found" (2), as the system says, and no file is made.
struct MissingDeviceCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* site;
};

class WindowsMissingDevice : public WindowsEndToEnd, public ::testing::WithParamInterface<MissingDeviceCase> {};

TEST_P(WindowsMissingDevice, IsFileNotFoundInTheSystemsWords)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    const RunResult result = run(GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("002", GetParam().site))));
    // 2: ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: " + GetParam().arguments.back() + ": " + system_words(2) + "\n");
    EXPECT_EQ(entries(), std::set<std::string>{"in.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsMissingDevice,
    ::testing::Values(
        MissingDeviceCase{"PipeWithoutAServerAsOutput", {"in.txt", "\\\\.\\pipe\\quorvel-none"}, CreateOutput},
        MissingDeviceCase{"DeviceNotThereAsOutput", {"in.txt", "\\\\.\\quorvel-none"}, CreateOutput},
        MissingDeviceCase{"PipeWithoutAServerAsInput", {"\\\\.\\pipe\\quorvel-none"}, OpenInput}),
    CaseName());

// The longest part that any Windows file system takes is 255 characters: a
// name with one is converted, and its output has one too.
TEST_F(WindowsEndToEnd, PartOf255CharactersIsConverted)
{
    const std::string stem(251, 'p');
    write_file(at(stem + ".txt"), text("Kaz\r`\r"));
    const RunResult result = run({stem + ".txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and("\r\n")));
    EXPECT_EQ(hex(read_file(at(stem + ".uue"))), hex(text("K!:\r\n`\r\n")));
}

// A name that no file has, holding surrogates without their partners (which
// Windows names may hold): the file is not found, as for any other name.
TEST_F(WindowsEndToEnd, LoneSurrogatesInAMissingNameAreFileNotFound)
{
    // U+DE00 and U+DE01, two low surrogates with no high one before them, in
    // the three-byte form their values would have.
    const std::string name = "x\xed\xb8\x80\xed\xb8\x81.txt";
    const RunResult result = run({name});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("002", OpenInput))));
    const std::string errors(result.errors.begin(), result.errors.end());
    // Bytes that are no UTF-8 are shown as escapes on standard error.
    EXPECT_EQ(errors.rfind("quorvel: x\\xed\\xb8\\x80\\xed\\xb8\\x81.txt: ", 0), 0U) << errors;
    EXPECT_EQ(errors.find("failed"), std::string::npos) << errors;
}

// --- patterns ---------------------------------------------------------------------

// As dir and cmd's "for" list a folder: hidden and system files are no match
// of a pattern, and a name given whole is converted whatever its attributes.
TEST_F(WindowsEndToEnd, PatternsLeaveHiddenAndSystemFilesOut)
{
    for (const char* name : {"a.TXT", "hidden.TXT", "system.TXT"}) {
        write_file(at(name), text("Kaz\r`\r"));
    }
    ASSERT_NE(SetFileAttributesW(at("hidden.TXT").c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
    ASSERT_NE(SetFileAttributesW(at("system.TXT").c_str(), FILE_ATTRIBUTE_SYSTEM), 0);
    const RunResult result = run({"--each", "*.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(text(Banner + "a.TXT: \r\n")));
    EXPECT_EQ(entries(), (std::set<std::string>{"a.TXT", "a.uue", "hidden.TXT", "system.TXT"}));

    const RunResult whole = run({"--each", "hidden.TXT", "system.TXT"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(hex(read_file(at("hidden.uue"))), hex(text("K!:\r\n`\r\n")));
    EXPECT_EQ(hex(read_file(at("system.uue"))), hex(text("K!:\r\n`\r\n")));
}

// "C:*.TXT" is the pattern *.TXT in drive C:'s current folder: the drive is
// the pattern's folder part, kept as typed in the names of the matches.
TEST_F(WindowsEndToEnd, PatternAfterADriveMatchesInItsCurrentFolder)
{
    write_file(at("a.TXT"), text("Kaz\r`\r"));
    const std::string drive = full("").substr(0, 2);
    const RunResult result = run({"--each", drive + "*.TXT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(text(Banner + drive + "a.TXT: \r\n")));
    EXPECT_EQ(hex(read_file(at("a.uue"))), hex(text("K!:\r\n`\r\n")));
}

// The help's and the guide's list: cmd's "dir /b /s" writes full names, one
// a line ending in CR LF, and each is converted, é written in cmd's code page
// as it is; "cmd /u" writes UTF-16 without a mark, which is read as such.
TEST_F(WindowsEndToEnd, ListsWrittenByCmdAreConvertedWhateverTheirNames)
{
    write_file(at("A.TXT"), text("Kaz\r`\r"));
    write_file(at("caf\xC3\xA9.TXT"), text("Kaz\r`\r"));
    fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
    const ShellResult result = shell(directory_, "dir /b /s *.TXT > names.lst && quorvel.exe --files-from names.lst");
    EXPECT_EQ(result.status, 0) << std::string(result.errors.begin(), result.errors.end());
    EXPECT_EQ(hex(result.console), hex(text(Banner + full("A.TXT") + ": \r\n" + full("caf\xC3\xA9.TXT") + ": \r\n")));
    EXPECT_EQ(hex(read_file(at("A.uue"))), hex(text("K!:\r\n`\r\n")));
    EXPECT_EQ(hex(read_file(at("caf\xC3\xA9.uue"))), hex(text("K!:\r\n`\r\n")));

    fs::remove(at("A.uue"));
    fs::remove(at("caf\xC3\xA9.uue"));
    const ShellResult wide =
        shell(directory_, "cmd /u /c dir /b *.TXT > wide.lst && quorvel.exe -q --files-from wide.lst");
    EXPECT_EQ(wide.status, 0) << std::string(wide.errors.begin(), wide.errors.end());
    EXPECT_EQ(hex(read_file(at("A.uue"))), hex(text("K!:\r\n`\r\n")));
    EXPECT_EQ(hex(read_file(at("caf\xC3\xA9.uue"))), hex(text("K!:\r\n`\r\n")));
}

// PowerShell 5's ">" writes UTF-16 LE with a mark; a list in UTF-32 is refused
// before any file is touched, naming its encoding.
TEST_F(WindowsEndToEnd, ListInUtf16IsReadAndOneInUtf32Refused)
{
    write_file(at("C.TXT"), text("Kaz\r`\r"));
    write_file(at("wide.lst"), text(std::string("\xFF\xFE"
                                                "C\0.\0T\0X\0T\0\r\0\n\0",
                                                16)));
    const RunResult wide = run({"--files-from", "wide.lst"});
    EXPECT_EQ(wide.status, 0);
    EXPECT_EQ(hex(wide.console), hex(text(Banner + "C.TXT: \r\n")));
    EXPECT_EQ(hex(read_file(at("C.uue"))), hex(text("K!:\r\n`\r\n")));

    fs::remove(at("C.uue"));
    write_file(at("wider.lst"), text(std::string("\xFF\xFE\0\0C\0\0\0\n\0\0\0", 12)));
    const RunResult wider = run({"--files-from", "wider.lst"});
    EXPECT_EQ(wider.status, 87);
    EXPECT_EQ(std::string(wider.errors.begin(), wider.errors.end()),
              "quorvel: wider.lst: is UTF-32 LE text, which quorvel does not read: save it as UTF-8 or UTF-16\n");
    EXPECT_FALSE(fs::exists(at("C.uue")));
}

// Only the last part of a name holds a pattern: one in a folder's part is a
// name no file can have.
// The same for a pattern in that part, or in a folder that is missing, as
// the guide says: 3, not the 2 of a pattern that matches nothing.
TEST_F(WindowsEndToEnd, WildcardInAFolderPartIsPathNotFound)
{
    fs::create_directories(at("sub"));
    write_file(at("sub/a.TXT"), text("Kaz\r`\r"));
    for (const std::string pattern : {"s*\\a.TXT", "s*\\*.TXT", "missing\\*.TXT"}) {
        const RunResult result = run({"--each", pattern, "sub\\none*.TXT"});
        EXPECT_EQ(result.status, 3) << pattern;
        EXPECT_EQ(hex(result.console), hex(text(Banner + pattern + ": " + failure_report("003", OpenInput) +
                                                "sub\\none*.TXT: " + failure_report("002", OpenInput))))
            << pattern;
        const std::string errors(result.errors.begin(), result.errors.end());
        EXPECT_EQ(errors.substr(errors.find('\n') + 1), "quorvel: sub\\none*.TXT: no file matches\n") << pattern;
        EXPECT_EQ(entries(), (std::set<std::string>{"sub", "sub\\a.TXT"}));
    }
}

// cmd passes *.TXT on as typed: without --each it is a pattern given where a
// name is wanted, to convert or to decode, and the line says which option
// takes it.
TEST_F(WindowsEndToEnd, PatternWithoutEachPointsAtEach)
{
    write_file(at("a.TXT"), text("Kaz\r`\r"));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"*.TXT"}, {"-d", "*.TXT"}, {"--decode", "a.T?T", "out.bin"}}) {
        const RunResult result = run(arguments);
        const std::string& pattern = arguments[arguments.size() == 1 ? 0 : 1];
        EXPECT_EQ(result.status, 3) << pattern;
        EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("003", OpenInput)))) << pattern;
        EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
                  "quorvel: " + pattern + ": holds * or ?, a pattern, which only quorvel --each expands\n");
        EXPECT_EQ(entries(), std::set<std::string>{"a.TXT"}) << pattern;
    }
}

// --- the input under another name -----------------------------------------------

// The test's body is in end_to_end_test.cpp, with the tables of every system.
INSTANTIATE_TEST_SUITE_P(WindowsCases, OverwritingInput,
                         ::testing::Values(
                             // Windows' file systems ignore letter case.
                             SameFileCase{"OutputInOtherCase", nullptr, {"pic.uue", "PIC.UUE"}},
                             SameFileCase{"DerivedNameInOtherCase", nullptr, {"PIC.UUE"}},
                             SameFileCase{"BackslashPath", nullptr, {"pic.uue", ".\\pic.uue"}},
                             SameFileCase{"DriveLetterAndFullPath", nullptr, in_full("pic.uue", "PIC.uue")},
                             SameFileCase{
                                 "LongFormOfTheName", nullptr,
                                 [](const std::string& folder) {
                                     return std::vector<std::string>{"pic.uue", "\\\\?\\" + folder + "pic.uue"};
                                 }},
                             SameFileCase{"HardLinkInOtherCase",
                                          [](const fs::path& d) { fs::create_hard_link(d / "pic.uue", d / "link"); },
                                          {"pic.uue", "LINK"}}),
                         CaseName());

// Windows lets only some users make symbolic links: where the test cannot, it
// says so.
TEST_F(WindowsEndToEnd, SymbolicLinkToTheInputIsRefused)
{
    const Bytes original = text("Kaz\r`\r");
    write_file(at("pic.uue"), original);
    // Some systems (Wine among them) say they made the link and did not.
    if (CreateSymbolicLinkW(at("sym").c_str(), L"pic.uue", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
        GetFileAttributesW(at("sym").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "this user cannot make symbolic links here (error " << GetLastError() << ")";
    }
    const RunResult result = run({"pic.uue", "sym"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(banner_and(WouldOverwriteInput)));
    EXPECT_EQ(hex(read_file(at("pic.uue"))), hex(original));
}

// --- files in use ---------------------------------------------------------------

TEST_F(WindowsEndToEnd, OutputHeldByAnotherRunIsASharingViolation)
{
    FedInput input;
    ASSERT_TRUE(input.made());
    const StartedRun first = start({input.name(), "out"});
    ASSERT_TRUE(input.feed("Kaz\r`\r"));
    ASSERT_TRUE(wait_for(at("out")));

    write_file(at("in.txt"), text("line\r"));
    const RunResult second = run({"in.txt", "out"});
    EXPECT_EQ(second.status, 32);
    EXPECT_EQ(hex(second.console), hex(banner_and(failure_report("032", CreateOutput))));

    input.close();
    const RunResult result = finish_program(first);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and("\r\n")));
    EXPECT_EQ(hex(read_file(at("out"))), hex(text("K!:\r\n`\r\n")));
}

// Where two long texts first differ, for a failure's message: too long to
// show whole.
std::string first_difference(const Bytes& seen, const Bytes& expected)
{
    const auto differs = std::mismatch(seen.begin(), seen.end(), expected.begin(), expected.end());
    if (differs.first == seen.end() && differs.second == expected.end()) {
        return "";
    }
    return "differs from byte " + std::to_string(differs.first - seen.begin()) + ": " +
           hex(Bytes(differs.first, std::min(differs.first + 16, seen.end())));
}

// Run A converts x.uut while run B would write its output into it: the input
// is shared for reading only, so B gets 32 and changes nothing, and A's output
// is the conversion of x.uut as it was.  A waits at its console, a pipe that
// the test reads only once B has ended: each of the 2,200,000 lines of one
// grave accent but the first recodes the one before it, 137,499 dots, more
// than the pipe holds.  The note before them fills the first block with lines
// that are not recoded, so that only the sharing keeps B from replacing the
// text.
TEST_F(WindowsEndToEnd, InputBeingReadIsNotAnotherRunsOutput)
{
    constexpr std::size_t NoteLines = 5000;
    constexpr std::size_t Lines = 2200000;
    std::string original;
    std::string converted;
    for (std::size_t line = 0; line < NoteLines; ++line) {
        original += "note\n";
        converted += "note\r\n";
    }
    original += "--\n";
    converted += "--\r\n";
    for (std::size_t line = 0; line < Lines; ++line) {
        original += "`\n";
        converted += "`\r\n";
    }
    write_file(at("x.uut"), text(original));
    write_file(at("in.txt"), text("Kaz\r`\r"));
    const StartedRun reading = start({"x.uut", "out"});
    const Bytes shown = read_console_until(reading, banner_then(""));
    ASSERT_EQ(hex(shown), hex(banner_and("")));

    const RunResult writing = run({"in.txt", "x.uut"});
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const bool still_reading = WaitForSingleObject(reinterpret_cast<HANDLE>(reading.process), 0) == WAIT_TIMEOUT;
    const RunResult read = finish_program(reading);

    EXPECT_TRUE(still_reading) << "run A ended before run B tried";
    EXPECT_EQ(writing.status, 32);
    EXPECT_EQ(hex(writing.console), hex(banner_and(failure_report("032", CreateOutput))));
    EXPECT_EQ(first_difference(read_file(at("x.uut")), text(original)), "") << "run B changed x.uut";
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(first_difference(read.console, text(std::string(137499, '.') + "\r\n")), "");
    EXPECT_EQ(first_difference(read_file(at("out")), text(converted)), "");
}

// The second of two UUTool texts named as the output is looked at through the
// handle that would write it, and kept whole.
TEST_F(WindowsEndToEnd, UutoolTextAsTheOutputIsKept)
{
    const Bytes second = text("begin 644 b\rKaz\r`\rend\r");
    write_file(at("A.TXT"), text("Kaz\r`\r"));
    write_file(at("B.TXT"), second);
    const RunResult refused = run({"A.TXT", "B.TXT"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_EQ(hex(refused.console), hex(banner_and(failure_report("005", CreateOutput))));
    EXPECT_EQ(hex(read_file(at("B.TXT"))), hex(second));
    write_file(at("out"), text("begin 644 a\r\nK!:\r\n`\r\nend\r\n"));
    EXPECT_EQ(run({"A.TXT", "out"}).status, 0) << "an earlier conversion is replaced";
    EXPECT_EQ(hex(read_file(at("out"))), hex(text("K!:\r\n`\r\n")));
}

TEST_F(WindowsEndToEnd, ReadOnlyInputIsConverted)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    ASSERT_NE(SetFileAttributesW(at("in.txt").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const RunResult result = run({"in.txt", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("out"))), hex(text("K!:\r\n`\r\n")));
}

// -k gives the output the input's time to the system's 100 ns, its fraction
// of a second included: 2021-03-04 05:06:07.1234567 UTC.
TEST_F(WindowsEndToEnd, KeepDateKeepsTheTimeTo100Nanoseconds)
{
    constexpr std::uint64_t Ticks = 132593079671234567U;
    write_file(at("in.txt"), text("Kaz\r`\r"));
    ASSERT_TRUE(set_write_ticks(at("in.txt"), Ticks));
    const RunResult result = run({"-k", "in.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("in.uue"))), hex(text("K!:\r\n`\r\n")));
    EXPECT_EQ(write_ticks(at("in.uue")), Ticks);
    EXPECT_EQ(write_ticks(at("in.txt")), Ticks);
}

// --- standard output sent into one of the files ----------------------------------

// How standard output reaches the file: a handle of the launcher's own that
// lets others write too (as a Unix shell under Wine hands it over), or cmd's
// "> file" and ">> file", whose handle lets others only read.
enum class Redirection { LauncherAppending, CmdReplacing, CmdAppending };

struct RedirectionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string into;
    Redirection how;
    // Where the conversion of sample.txt must be, alone.
    std::string output;
};

std::string command_of(const std::vector<std::string>& arguments, const std::string& redirection)
{
    std::string command = "quorvel.exe";
    for (const std::string& argument : arguments) {
        command += " " + argument;
    }
    return command + " " + redirection;
}

class StandardOutputIntoAFile : public WindowsEndToEnd, public ::testing::WithParamInterface<RedirectionCase> {};

// The driver sees standard output writing to the input or the output: the
// console stays silent, the output holds the conversion alone, and the input
// is left as it was.
TEST_P(StandardOutputIntoAFile, KeepsTheConsoleOutOfIt)
{
    const RedirectionCase& c = GetParam();
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    if (c.into != "sample.txt") {
        write_file(at(c.into), joined({text("begin 644 old\r\n"), repeated('M', 100)}));
    }
    int status = -1;
    Bytes console;
    Bytes errors;
    if (c.how == Redirection::LauncherAppending) {
        RunOptions options;
        options.console_file = utf8_of(at(c.into));
        const RunResult result = run(c.arguments, options);
        status = result.status;
        errors = result.errors;
    } else {
        // cmd finds the program in the folder it runs in.
        fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
        const std::string redirection = (c.how == Redirection::CmdReplacing ? "> " : ">> ") + c.into;
        const ShellResult result = shell(directory_, command_of(c.arguments, redirection));
        status = result.status;
        console = result.console;
        errors = result.errors;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hex(console), hex(text("")));
    EXPECT_EQ(hex(errors), hex(text("")));
    EXPECT_EQ(hex(read_file(at(c.output))), hex(read_file(Examples / "sample.uue")));
    EXPECT_EQ(hex(read_file(at("sample.txt"))), hex(read_file(Examples / "sample.txt")));
}

// The list of --files-from is one of the run's files: cmd's ">>" into it
// converts silently and leaves it whole, "> list" (which empties it) is
// refused with 5 and converts nothing, and a missing list is told outside an
// input that standard output was sent into.
struct CmdListCase {
    const char* name;
    std::string command;
    int status;
    std::string list;
    bool converted;
};

class CmdStreamsIntoTheList : public WindowsEndToEnd, public ::testing::WithParamInterface<CmdListCase> {};

TEST_P(CmdStreamsIntoTheList, KeepTheFilesWhole)
{
    const CmdListCase& c = GetParam();
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    write_file(at("names.lst"), text("sample.txt\r\n"));
    fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
    const ShellResult result = shell(directory_, c.command);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(read_file(at("names.lst"))), hex(text(c.list)));
    EXPECT_EQ(hex(read_file(at("sample.txt"))), hex(read_file(Examples / "sample.txt")));
    EXPECT_EQ(fs::exists(at("sample.uue")), c.converted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CmdStreamsIntoTheList,
    ::testing::Values(CmdListCase{"OutputAppendedToTheList", "quorvel.exe --files-from names.lst >> names.lst", 0,
                                  "sample.txt\r\n", true},
                      CmdListCase{"OutputIntoTheList", "quorvel.exe --files-from names.lst > names.lst", 5, "", false},
                      CmdListCase{"MissingListAndOutputIntoAnInput",
                                  "quorvel.exe --files-from none.lst --each sample.txt >> sample.txt", 2,
                                  "sample.txt\r\n", false}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardOutputIntoAFile,
    ::testing::Values(
        RedirectionCase{
            "LauncherIntoNamedOutput", {"sample.txt", "out.uue"}, "out.uue", Redirection::LauncherAppending, "out.uue"},
        RedirectionCase{
            "LauncherIntoDerivedOutput", {"sample.txt"}, "sample.uue", Redirection::LauncherAppending, "sample.uue"},
        RedirectionCase{"LauncherAppendedToInput",
                        {"sample.txt", "out.uue"},
                        "sample.txt",
                        Redirection::LauncherAppending,
                        "out.uue"},
        RedirectionCase{
            "CmdIntoNamedOutput", {"sample.txt", "out.uue"}, "out.uue", Redirection::CmdReplacing, "out.uue"},
        RedirectionCase{"CmdIntoDerivedOutput", {"sample.txt"}, "sample.uue", Redirection::CmdReplacing, "sample.uue"},
        // cmd's ">>" leaves the output no way in but standard output's own,
        // which cannot read it to see that it is an earlier output: -f.
        RedirectionCase{"CmdAppendedToNamedOutput",
                        {"-f", "sample.txt", "out.uue"},
                        "out.uue",
                        Redirection::CmdAppending,
                        "out.uue"},
        RedirectionCase{
            "CmdAppendedToDerivedOutput", {"-f", "sample.txt"}, "sample.uue", Redirection::CmdAppending, "sample.uue"},
        RedirectionCase{
            "CmdAppendedToInput", {"sample.txt", "out.uue"}, "sample.txt", Redirection::CmdAppending, "out.uue"}),
    CaseName());

// "-" through cmd's own redirections and pipes: standard input as the input,
// standard output as the output, written as cmd gave it with the console
// silent, and refused when it is the input.
struct DashCase {
    const char* name;
    std::string command;
    int status;
    // The file that must hold exactly the conversion, or "" for none.
    std::string output;
};

class DashThroughCmd : public WindowsEndToEnd, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashThroughCmd, IsAStandardStream)
{
    const DashCase& c = GetParam();
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
    const ShellResult result = shell(directory_, c.command);
    EXPECT_EQ(result.status, c.status) << std::string(result.errors.begin(), result.errors.end());
    if (!c.output.empty()) {
        EXPECT_EQ(hex(read_file(at(c.output))), hex(read_file(Examples / "sample.uue")));
    }
    EXPECT_EQ(hex(read_file(at("sample.txt"))), hex(read_file(Examples / "sample.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DashThroughCmd,
    ::testing::Values(DashCase{"FromStandardInput", "quorvel.exe - out.uue < sample.txt", 0, "out.uue"},
                      DashCase{"Filter", "quorvel.exe - < sample.txt > out.uue", 0, "out.uue"},
                      DashCase{"FilterOfAPipe", "type sample.txt | quorvel.exe - - > out.uue", 0, "out.uue"},
                      DashCase{"IntoStandardOutput", "quorvel.exe -q sample.txt - > out.uue", 0, "out.uue"},
                      DashCase{"StandardOutputIsTheInput", "quorvel.exe sample.txt - >> sample.txt", 5, ""}),
    CaseName());

// cmd sending standard error, or both streams, into the input or the output:
// standard error is silent as standard output is, the files are opened beside
// cmd's handle (which lets others only read) or through a copy of it, and the
// conversion goes on.
struct CmdStreamCase {
    const char* name;
    std::vector<std::string> arguments;
    // cmd's redirection, typed after the arguments.
    std::string redirection;
    // Where the conversion of sample.txt must be, alone.
    std::string output;
    // What the console shows: nothing when standard output is in a file too.
    std::string console;
};

class CmdStreamsIntoAFile : public WindowsEndToEnd, public ::testing::WithParamInterface<CmdStreamCase> {};

TEST_P(CmdStreamsIntoAFile, KeepTheStreamsOutOfItAndConvert)
{
    const CmdStreamCase& c = GetParam();
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    write_file(at(c.output), joined({text("begin 644 old\r\n"), repeated('M', 100)}));
    fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
    const ShellResult result = shell(directory_, command_of(c.arguments, c.redirection));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(text(c.console)));
    EXPECT_EQ(hex(result.errors), hex(text("")));
    EXPECT_EQ(hex(read_file(at(c.output))), hex(read_file(Examples / "sample.uue")));
    EXPECT_EQ(hex(read_file(at("sample.txt"))), hex(read_file(Examples / "sample.txt")));
}

const std::string SampleConsole = banner_then(".\r\n");
const std::string SampleBatchConsole = Banner + "sample.txt: .\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CmdStreamsIntoAFile,
    ::testing::Values(
        CmdStreamCase{"ErrorIntoNamedOutput", {"sample.txt", "out.uue"}, "2> out.uue", "out.uue", SampleConsole},
        CmdStreamCase{"ErrorIntoDerivedOutput", {"sample.txt"}, "2> sample.uue", "sample.uue", SampleConsole},
        // As cmd's ">>" above: only -f replaces an output it cannot read.
        CmdStreamCase{
            "ErrorAppendedToNamedOutput", {"-f", "sample.txt", "out.uue"}, "2>> out.uue", "out.uue", SampleConsole},
        CmdStreamCase{"ErrorAppendedToInput", {"sample.txt", "out.uue"}, "2>> sample.txt", "out.uue", SampleConsole},
        CmdStreamCase{"BothIntoTheOutput", {"sample.txt", "out.uue"}, "> out.uue 2>&1", "out.uue", ""},
        CmdStreamCase{"OutputIntoTheOutputErrorAppendedToTheInput",
                      {"sample.txt", "out.uue"},
                      "> out.uue 2>> sample.txt",
                      "out.uue",
                      ""},
        CmdStreamCase{"OutputAppendedToTheInputErrorIntoTheOutput",
                      {"sample.txt", "out.uue"},
                      ">> sample.txt 2> out.uue",
                      "out.uue",
                      ""},
        CmdStreamCase{
            "ErrorIntoTheOutputOfABatch", {"--each", "sample.txt"}, "2> sample.uue", "sample.uue", SampleBatchConsole},
        CmdStreamCase{"ErrorAppendedToTheInputOfABatch",
                      {"--each", "sample.txt"},
                      "2>> sample.txt",
                      "sample.uue",
                      SampleBatchConsole}),
    CaseName());

// cmd's ">" and "2>" into the input empty it before the run: nothing is
// converted or replaced, and whichever stream is free says why.
struct CmdEmptiedCase {
    const char* name;
    std::string redirection;
    std::string console;
    std::string errors;
};

class CmdEmptiedInput : public WindowsEndToEnd, public ::testing::WithParamInterface<CmdEmptiedCase> {};

TEST_P(CmdEmptiedInput, ReplacesNothing)
{
    const CmdEmptiedCase& c = GetParam();
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    const Bytes previous = text("a good earlier conversion\r\n");
    write_file(at("sample.uue"), previous);
    fs::copy_file(fs::u8path(QUORVEL_BINARY), at("quorvel.exe"));
    const ShellResult result = shell(directory_, command_of({"sample.txt"}, c.redirection));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(read_file(at("sample.uue"))), hex(previous)) << "the earlier output was replaced";
    EXPECT_EQ(hex(result.console), hex(text(c.console)));
    EXPECT_EQ(hex(result.errors), hex(text(c.errors)));
}

const std::string EmptiedWords =
    "quorvel: sample.txt: is empty: a redirection into it emptied it before the run; nothing converted\n";

INSTANTIATE_TEST_SUITE_P(Cases, CmdEmptiedInput,
                         ::testing::Values(CmdEmptiedCase{"OutputIntoTheInput", "> sample.txt", "", EmptiedWords},
                                           CmdEmptiedCase{"ErrorIntoTheInput", "2> sample.txt",
                                                          banner_then(failure_report("005", OpenInput)) + EmptiedWords,
                                                          ""},
                                           CmdEmptiedCase{"BothIntoTheInput", "> sample.txt 2>&1", "", ""}),
                         CaseName());

// A file that standard output does not write to, held by someone else only
// for reading, is still not the program's to write.
TEST_F(WindowsEndToEnd, OutputHeldForReadingByAnotherProgramIsASharingViolation)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    write_file(at("out"), text("old"));
    const HANDLE holder =
        CreateFileW(at("out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const RunResult result = run({"in.txt", "out"});
    CloseHandle(holder);
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("032", CreateOutput))));
    EXPECT_EQ(hex(read_file(at("out"))), hex(text("old")));
}

// --- links ------------------------------------------------------------------------

// Creating the target of a link to nothing could make a file anywhere.
TEST_F(WindowsEndToEnd, DanglingSymbolicLinkAsOutputIsRefused)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    if (CreateSymbolicLinkW(at("out").c_str(), L"missing.uue", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
        GetFileAttributesW(at("out").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "this user cannot make symbolic links here (error " << GetLastError() << ")";
    }
    const RunResult result = run({"in.txt", "out"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report("005", CreateOutput))));
    EXPECT_FALSE(fs::exists(at("missing.uue")));
}

// --- Ctrl-C and Ctrl-Break ------------------------------------------------------

BOOL WINAPI ignore_event(DWORD /*event*/)
{
    return TRUE;
}

// Sends the event to every process on this console, this one excepted.
bool send_to_console(DWORD event)
{
    SetConsoleCtrlHandler(ignore_event, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(event, 0) != 0;
    // The event reaches this process too, a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SetConsoleCtrlHandler(ignore_event, FALSE);
    return sent;
}

// A console of the test's own, which the program shares; the test's standard
// handles stay where they were.
bool console_of_our_own()
{
    const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    const bool console_made = AllocConsole() != 0;
    SetStdHandle(STD_OUTPUT_HANDLE, standard_output);
    SetStdHandle(STD_ERROR_HANDLE, standard_error);
    return console_made;
}

struct InterruptCase {
    const char* name;
    DWORD event;
    // An older file at the output's name, which the run replaces.
    bool older_file;
};

class Interrupt : public WindowsEndToEnd, public ::testing::WithParamInterface<InterruptCase> {};

// The run ends at once with 255, as cmd expects, and no message.  The output
// it made itself is removed, not left holding part of a conversion; an older
// file it was replacing stays, emptied.
TEST_P(Interrupt, EndsAtOnceWithStatus255AndNoMessage)
{
    const InterruptCase& c = GetParam();
    if (c.older_file) {
        write_file(at("out"), text("begin 644 older\r\n`\r\nend\r\n"));
    }
    if (!console_of_our_own()) {
        GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
    }
    FedInput input;
    ASSERT_TRUE(input.made());
    const StartedRun started = start({input.name(), "out"});
    ASSERT_TRUE(input.feed("line\r"));
    // The banner comes out before the first read, after the output is open:
    // once it is there the program is reading, or waiting for more.
    const Bytes expected = banner_and("");
    const Bytes shown = read_console_until(started, banner_then(""));
    ASSERT_EQ(shown.size(), expected.size()) << "the console closed after " << shown.size() << " bytes";
    ASSERT_TRUE(fs::exists(at("out")));
    const bool sent = send_to_console(c.event);
    const DWORD error = GetLastError();
    input.close();
    const RunResult result = finish_program(started);
    if (!sent) {
        // Wine sends Ctrl-C but not Ctrl-Break.
        GTEST_SKIP() << "this console cannot send the event (error " << error << ")";
    }
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(hex(joined({shown, result.console})), hex(expected));
    if (c.older_file) {
        ASSERT_TRUE(fs::exists(at("out"))) << "the older file was removed";
        EXPECT_EQ(hex(read_file(at("out"))), hex(text(""))) << "emptied, as a run replacing it leaves it";
    } else {
        EXPECT_FALSE(fs::exists(at("out"))) << "the output made by the run was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupt,
                         ::testing::Values(InterruptCase{"CtrlC", CTRL_C_EVENT, false},
                                           InterruptCase{"CtrlCLeavesTheOlderFile", CTRL_C_EVENT, true},
                                           InterruptCase{"CtrlBreak", CTRL_BREAK_EVENT, false},
                                           InterruptCase{"CtrlBreakLeavesTheOlderFile", CTRL_BREAK_EVENT, true}),
                         CaseName());

HANDLE handle_of(std::intptr_t value)
{
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(value);
}

// Whether the console's pipe holds bytes and has stopped taking more while the
// run goes on: its writer waits in a write.  Looked at for at most a minute.
bool console_waits_full(const StartedRun& started)
{
    constexpr int Looks = 1200;
    constexpr int UnchangedLooks = 10;
    DWORD held = 0;
    int unchanged = 0;
    for (int look = 0; look < Looks && unchanged < UnchangedLooks; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        DWORD now = 0;
        if (PeekNamedPipe(handle_of(started.console), nullptr, 0, nullptr, &now, nullptr) == 0 ||
            WaitForSingleObject(handle_of(started.process), 0) == WAIT_OBJECT_0) {
            return false;
        }
        unchanged = now > 0 && now == held ? unchanged + 1 : 0;
        held = now;
    }
    return unchanged == UnchangedLooks;
}

// A console that nobody reads fills up and the run waits in its write; Ctrl-C
// must end it all the same, at once, with 255 and no last word, and the
// output it made is removed.  Each of the 2,200,000 lines of one grave
// accent recodes the one before it: 137,500 dots, more than a pipe holds.
TEST_F(WindowsEndToEnd, CtrlCEndsTheRunWhileTheConsoleIsAFullPipe)
{
    if (!console_of_our_own()) {
        GTEST_SKIP() << "no console to send the event on (error " << GetLastError() << ")";
    }
    constexpr std::size_t Lines = 2200000;
    write_file(at("dots.txt"), bytes_of(grave_accent_lines(Lines)));
    const StartedRun started = start({"dots.txt", "dots.uue"});
    ASSERT_TRUE(console_waits_full(started)) << "the run ended before its console was full";
    ASSERT_TRUE(send_to_console(CTRL_C_EVENT));
    constexpr DWORD EndWithin = 20000;
    const bool ended = WaitForSingleObject(handle_of(started.process), EndWithin) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(handle_of(started.process), 1);
    }
    const RunResult result = finish_program(started);
    ASSERT_TRUE(ended) << "the run did not end after Ctrl-C";
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "") << "a message on standard error";
    EXPECT_FALSE(fs::exists(at("dots.uue"))) << "the output made by the run was left";
}

}  // namespace
}  // namespace quorvel::testing
