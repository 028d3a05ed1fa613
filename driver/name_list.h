#pragma once

#include "driver/list_encoding.h"
#include "driver/run_failure.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// Where the names of a list go as they are read: each name in the parts that
// the blocks read hold it in, then its end.  False when there is no room.
class NameParts {
public:
    virtual bool add_part(const char* bytes, std::size_t count) = 0;
    // The end of a name: a name of no bytes is no name.
    virtual bool end_name() = 0;

protected:
    NameParts() = default;
    ~NameParts() = default;
    NameParts(const NameParts&) = default;
    NameParts& operator=(const NameParts&) = default;
    NameParts(NameParts&&) = default;
    NameParts& operator=(NameParts&&) = default;
};

enum class ListEnd {
    Read,
    // The list could not be opened, read or closed: the failure says how.
    Failed,
    ShortOfMemory,
    // A NUL byte in a list of lines: its names most likely end in NUL, and
    // --null was left out.
    HoldsNul,
    // Written in an encoding that is not read (UTF-32).
    Unreadable,
    // UTF-16 that stops halfway through a unit.
    CutShort,
};

struct ListRead {
    ListEnd end = ListEnd::Read;
    RunFailure failure;
    ListEncoding encoding = ListEncoding::Bytes;
    // What the list is, once it is open.
    platform::FileFacts facts{};
};

// Reads the list named ("-": standard input) to its end, a block at a time,
// and hands its names over: each ends at a NUL with null_names, else at a LF
// (a CR before it dropped, so CR LF ends one too).  A list in UTF-16 hands
// them over in UTF-8, one in UTF-8 without its byte-order mark; other bytes
// are handed over as they are.  The list is only read, and is a file of the
// run as an input is: the user's streams are kept out of it, and one that a
// redirection emptied is refused.
ListRead read_name_list(platform::System& system, UserStreams& streams, const char* name, bool null_names,
                        NameParts& parts);

}  // namespace quorvel
