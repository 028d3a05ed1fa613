#pragma once

#include "platform/platform.h"

#include <cstdint>

// Looks at open files and names on Windows: their kind, size and identity.
// Every file on a volume, standard output and error included, is known by one
// scheme of identity, so that any two of them can be compared.

namespace quorvel::platform {

// A time in the system's ticks of 100 ns since 1601, and back.
FileTime file_time_from_ticks(std::int64_t ticks);
std::int64_t ticks_from_file_time(const FileTime& time);

// What the open file is.  A file on a volume whose identity cannot be had
// fails the look: a file that cannot be compared could be the input.
Outcome facts_of(File file, FileFacts& facts);

// What the name reaches, looked at without asking to read or write it.  A
// device is not opened for the look at all.
Outcome facts_of_name(const wchar_t* name, FileFacts& facts);

// Whether the name surely reaches the file that a standard stream writes to,
// its volume included, and which stream, standard output first: only then may
// a copy of that stream write to it.
bool standard_stream_of(const wchar_t* name, Stream& stream);

// --- the rules the looks follow, apart from the calls that feed them ---------

// A file's identity as its handle tells it.  The volume is not known for the
// handles that Wine makes from Unix descriptors (a Unix shell's "> file").
struct DiskIdentity {
    bool volume_known = false;
    FileIdentity identity{};
};

// FileIdInfo's 128-bit file id (16 bytes, as the system stores them) as the
// 64-bit index the program compares.
std::uint64_t folded_file_id(const unsigned char* identifier);

// The identity of FileIdInfo's answer: its volume serial number only when the
// ordinary call told the volume too (Wine's handles of Unix descriptors give
// a FileIdInfo without one), its 128-bit id folded.
FileIdentity identity_from_file_id(bool volume_known, std::uint64_t volume, const unsigned char* identifier);

// The identity that a file is compared by, beside a standard stream in a
// file: the stream's volume unknown and the index the same, the file takes
// the stream's unknown volume, so that the console is kept out of it.
FileIdentity identity_beside(FileIdentity file, const DiskIdentity& stream);

// Whether the file is surely the stream's: both volumes known, and the same.
bool surely_same_file(const DiskIdentity& stream, const DiskIdentity& file);

// What is at a name that a look following links did not find, by the
// attributes of the entry itself (INVALID_FILE_ATTRIBUTES: nothing): a link
// whose target is missing is a dangling link, since creating its target could
// make a file anywhere; anything else is missing.
EntryKind missing_entry_kind(std::uint32_t attributes);

// Whether an open refused with the last-error code may be tried again beside a
// standard stream that writes to the file: only a sharing violation, which
// the stream's own handle causes.  Any other refusal (access denied on a
// read-only way to the file) stands, as it would for any other writer.
bool may_open_beside_a_stream(std::uint32_t error);

// Whether a full name ("\\.\NUL", "\\.\pipe\x") is a device that a look would
// open, and its kind: a named pipe, which a look would connect to and so take
// from the program that waits for its reader, or a DOS device such as COM1,
// which an open may set going.  A file reached through the device namespace
// ("\\.\C:\x") is none.
bool is_device_name(const wchar_t* full, FileKind& kind);

}  // namespace quorvel::platform
