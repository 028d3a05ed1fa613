// Looks at open files and names on Windows.
#include "platform/windows_looks.h"

#include "platform/windows_names.h"
#include "platform/windows_process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>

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

constexpr wchar_t DevicePrefix[] = L"\\\\.\\";
constexpr std::size_t DevicePrefixLength = sizeof DevicePrefix / sizeof(wchar_t) - 1;
constexpr wchar_t PipeFolder[] = L"pipe\\";
constexpr std::size_t PipeFolderLength = sizeof PipeFolder / sizeof(wchar_t) - 1;
// "C:" after the device prefix is the volume, not a device of its own.
constexpr std::size_t DriveLength = 2;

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

bool is_separator(wchar_t unit)
{
    return unit == L'\\' || unit == L'/';
}

// The name made full, as the system reads it ("NUL" and "C:\x\COM1" are
// devices: "\\.\NUL", "\\.\COM1"); the name as it is when the system
// cannot make it full.
const wchar_t* full_form_of(const wchar_t* name, SystemName& full)
{
    const auto room = static_cast<DWORD>(full.size());
    const DWORD length = GetFullPathNameW(name, room, full.data(), nullptr);
    return length > 0 && length < room ? full.data() : name;
}

bool identity_of(HANDLE handle, DiskIdentity& disk)
{
    BY_HANDLE_FILE_INFORMATION information{};
    disk.volume_known = GetFileInformationByHandle(handle, &information) != 0;
    const DWORD ordinary_error = GetLastError();
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        disk.identity = identity_from_file_id(disk.volume_known, id.VolumeSerialNumber, id.FileId.Identifier);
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

// The identity of the stream's file, when the stream writes to one.
bool standard_identity(Stream stream, DiskIdentity& disk)
{
    const HANDLE handle = handle_of(File{standard_handle(stream)});
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK && identity_of(handle, disk);
}

FileIdentity as_compared(const DiskIdentity& file)
{
    FileIdentity identity = file.identity;
    for (const Stream stream : StandardStreams) {
        DiskIdentity standard;
        if (standard_identity(stream, standard)) {
            identity = identity_beside(identity, standard);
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

FileIdentity identity_from_file_id(bool volume_known, std::uint64_t volume, const unsigned char* identifier)
{
    return {volume_known ? volume : UnknownVolume, folded_file_id(identifier)};
}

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
    facts = {};
    SystemName full;
    if (is_device_name(full_form_of(name, full), facts.kind)) {
        return Succeeded;
    }
    const HANDLE handle = opened_for_a_look(name);
    if (handle == INVALID_HANDLE_VALUE) {
        return last_failure();
    }
    const Outcome outcome = facts_of(File{reinterpret_cast<std::intptr_t>(handle)}, facts);
    // A handle that was only looked through: nothing to lose in closing it.
    (void)CloseHandle(handle);
    return outcome;
}

bool standard_stream_of(const wchar_t* name, Stream& stream)
{
    DiskIdentity file;
    bool file_looked = false;
    for (const Stream candidate : StandardStreams) {
        DiskIdentity standard;
        if (!standard_identity(candidate, standard) || !standard.volume_known) {
            continue;
        }
        if (!file_looked) {
            const HANDLE handle = opened_for_a_look(name);
            if (handle == INVALID_HANDLE_VALUE) {
                return false;
            }
            file_looked = true;
            const bool identified = identity_of(handle, file);
            // A handle that was only looked through: nothing to lose in closing it.
            (void)CloseHandle(handle);
            if (!identified) {
                return false;
            }
        }
        if (surely_same_file(standard, file)) {
            stream = candidate;
            return true;
        }
    }
    return false;
}

// Microsoft documents FileIdInfo's 128-bit id as what tells files apart on
// every file system; the older call's 64-bit index does not on ReFS.  On NTFS
// the high half is zero and the id is kept as it is; elsewhere the halves are
// folded into one, which can only make two files look like one (the console
// is silenced, or the run refused), never one file look like two.
std::uint64_t folded_file_id(const unsigned char* identifier)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, identifier, HalfOfFileId);
    std::memcpy(&high, identifier + HalfOfFileId, HalfOfFileId);
    return low + high * HighHalfWeight;
}

// A standard stream in a file whose volume is unknown is known by its file id
// alone, so a file with that id is taken to be on the same unknown volume: it
// then has the stream's identity and the console is kept out of it.  Two
// files of one id on two volumes can then look like one, never one like two.
FileIdentity identity_beside(FileIdentity file, const DiskIdentity& stream)
{
    if (!stream.volume_known && stream.identity.index == file.index) {
        file.volume = UnknownVolume;
    }
    return file;
}

// A file of another volume with the same index is another file: a copy of the
// stream must never write to it.
bool surely_same_file(const DiskIdentity& stream, const DiskIdentity& file)
{
    return stream.volume_known && file.volume_known && stream.identity == file.identity;
}

EntryKind missing_entry_kind(std::uint32_t attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
               ? EntryKind::DanglingLink
               : EntryKind::Missing;
}

bool may_open_beside_a_stream(std::uint32_t error)
{
    return error == ERROR_SHARING_VIOLATION;
}

bool is_device_name(const wchar_t* full, FileKind& kind)
{
    if (std::wcsncmp(full, DevicePrefix, DevicePrefixLength) != 0) {
        return false;
    }
    const wchar_t* const device = full + DevicePrefixLength;
    if (_wcsnicmp(device, PipeFolder, PipeFolderLength) == 0) {
        kind = FileKind::Pipe;
        return true;
    }
    const std::size_t length = std::wcslen(device);
    const bool drive = length == DriveLength && device[1] == L':';
    if (length == 0 || drive || std::find_if(device, device + length, is_separator) != device + length) {
        return false;
    }
    kind = FileKind::CharacterDevice;
    return true;
}

}  // namespace quorvel::platform
