// Looks at open files and names on Windows.
#include "platform/windows_looks.h"

#include "platform/windows_process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <cstring>

namespace quorvel::platform {

namespace {

constexpr unsigned HighHalfShift = 32;
constexpr std::size_t HalfOfFileId = sizeof(std::uint64_t);
// Mixes the high half of a file id into the low one (the golden ratio's 64-bit
// fraction, odd): ids that differ in small numbers in either half stay apart.
constexpr std::uint64_t HighHalfWeight = 0x9E3779B97F4A7C15U;
// FileIdInfo's volume serial number when the system could not tell the volume.
constexpr std::uint64_t UnknownVolume = 0;

constexpr std::array<Stream, 2> StandardStreams{Stream::Output, Stream::Error};

constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr std::int64_t TicksPerSecond = 10000000;
constexpr std::int64_t NanosecondsPerTick = 100;

HANDLE handle_of(File file)
{
    // A handle is a number the system gives; the pointer type only spells it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(file.handle);
}

Outcome last_failure()
{
    const auto code = static_cast<int>(GetLastError());
    return {dos_error_from_system(code, Direction::Reading), code, false};
}

std::uint64_t joined_halves(DWORD high, DWORD low)
{
    return (std::uint64_t{high} << HighHalfShift) | low;
}

// Microsoft documents FileIdInfo's 128-bit id as what tells files apart on
// every file system; the older call's 64-bit index does not on ReFS.  On NTFS
// the high half is zero and the id is kept as it is; elsewhere the halves are
// folded into one, which can only make two files look like one (the console
// is silenced, or the run refused), never one file look like two.
std::uint64_t folded(const FILE_ID_128& id)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, id.Identifier, HalfOfFileId);
    std::memcpy(&high, id.Identifier + HalfOfFileId, HalfOfFileId);
    return low + high * HighHalfWeight;
}

// A file's identity as its handle tells it.  The volume is known when the
// ordinary call (GetFileInformationByHandle) answers; it does not for the
// handles that Wine makes from Unix descriptors (a Unix shell's "> file"),
// where FileIdInfo still gives the file id, with volume serial number 0.
struct DiskIdentity {
    bool volume_known = false;
    FileIdentity identity{};
};

bool identity_of(HANDLE handle, DiskIdentity& disk)
{
    BY_HANDLE_FILE_INFORMATION information{};
    disk.volume_known = GetFileInformationByHandle(handle, &information) != 0;
    const DWORD ordinary_error = GetLastError();
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        disk.identity = {disk.volume_known ? id.VolumeSerialNumber : UnknownVolume, folded(id.FileId)};
        return true;
    }
    if (!disk.volume_known) {
        SetLastError(ordinary_error);
        return false;
    }
    // Before Windows 8, and on file systems without FileIdInfo.
    disk.identity = {information.dwVolumeSerialNumber,
                     joined_halves(information.nFileIndexHigh, information.nFileIndexLow)};
    return true;
}

// A standard stream in a file whose volume is unknown is known by its file id
// alone, so a file with that id is taken to be on the same unknown volume: it
// then has the stream's identity and the console is kept out of it.  Two
// files of one id on two volumes can then look like one, never one like two.
FileIdentity as_compared(const DiskIdentity& file)
{
    FileIdentity identity = file.identity;
    for (const Stream stream : StandardStreams) {
        const HANDLE handle = handle_of(File{standard_handle(stream)});
        DiskIdentity standard;
        if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK && identity_of(handle, standard) &&
            !standard.volume_known && standard.identity.index == identity.index) {
            identity.volume = UnknownVolume;
        }
    }
    return identity;
}

Outcome disk_facts(HANDLE handle, FileFacts& facts)
{
    // FileStandardInfo answers for Wine's handles made from Unix descriptors
    // too, where the ordinary call does not.
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    DiskIdentity disk;
    if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0 ||
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0 || !identity_of(handle, disk)) {
        return last_failure();
    }
    facts.kind = standard.Directory != FALSE ? FileKind::Directory : FileKind::Regular;
    facts.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    facts.modified = file_time_from_ticks(basic.LastWriteTime.QuadPart);
    facts.has_identity = true;
    facts.identity = as_compared(disk);
    return Succeeded;
}

// The name opened with no access asked and every kind of sharing given, so
// that the look never stands in the way of anyone, nor anyone in its way.
// Folders are looked at too.
HANDLE opened_for_a_look(const wchar_t* name)
{
    return CreateFileW(name, 0, ShareEverything, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

FileTime file_time_from_ticks(std::int64_t ticks)
{
    return {ticks / TicksPerSecond, ticks % TicksPerSecond * NanosecondsPerTick};
}

std::int64_t ticks_from_file_time(const FileTime& time)
{
    return time.seconds * TicksPerSecond + time.nanoseconds / NanosecondsPerTick;
}

Outcome facts_of(File file, FileFacts& facts)
{
    facts = {};
    const HANDLE handle = handle_of(file);
    SetLastError(NO_ERROR);
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return disk_facts(handle, facts);
    case FILE_TYPE_PIPE:
        facts.kind = FileKind::Pipe;
        return Succeeded;
    case FILE_TYPE_CHAR:
        facts.kind = FileKind::CharacterDevice;
        return Succeeded;
    default:
        return GetLastError() == NO_ERROR ? Succeeded : last_failure();
    }
}

Outcome facts_of_name(const wchar_t* name, FileFacts& facts)
{
    const HANDLE handle = opened_for_a_look(name);
    if (handle == INVALID_HANDLE_VALUE) {
        return last_failure();
    }
    const Outcome outcome = facts_of(File{reinterpret_cast<std::intptr_t>(handle)}, facts);
    // A handle that was only looked through: nothing to lose in closing it.
    (void)CloseHandle(handle);
    return outcome;
}

bool is_standard_output(const wchar_t* name)
{
    const HANDLE output = handle_of(File{standard_handle(Stream::Output)});
    DiskIdentity standard;
    if (output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_DISK || !identity_of(output, standard) ||
        !standard.volume_known) {
        return false;
    }
    const HANDLE handle = opened_for_a_look(name);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DiskIdentity file;
    const bool same = identity_of(handle, file) && file.volume_known && file.identity == standard.identity;
    // A handle that was only looked through: nothing to lose in closing it.
    (void)CloseHandle(handle);
    return same;
}

}  // namespace quorvel::platform
