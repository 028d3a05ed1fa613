#include "driver/name_list.h"

#include "common/block_size.h"
#include "driver/command_line.h"
#include "driver/input_file.h"

#include <array>
#include <cstring>

namespace quorvel {

namespace {

constexpr char LineEnd = '\n';
constexpr char CarriageReturn = '\r';
constexpr char Nul = '\0';

// The blocks of the list, one at a time, before the first file.
std::array<unsigned char, BlockSize> list_block;

// Cuts the bytes read into names.  A CR that ends a block may be the start of
// a CR LF: it is held until the next byte tells.
class NameCutter {
public:
    NameCutter(NameParts& parts, bool null_names) : parts_(parts), end_(null_names ? Nul : LineEnd) {}

    ListEnd cut(const char* bytes, std::size_t count)
    {
        for (std::size_t start = 0; start < count;) {
            const void* const found = std::memchr(bytes + start, end_, count - start);
            const std::size_t stop =
                found == nullptr ? count : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
            if (end_ == LineEnd && std::memchr(bytes + start, Nul, stop - start) != nullptr) {
                return ListEnd::HoldsNul;
            }
            if (!add(bytes + start, stop - start, found != nullptr)) {
                return ListEnd::ShortOfMemory;
            }
            start = stop + (found != nullptr ? 1 : 0);
        }
        return ListEnd::Read;
    }

    // The last name, which may have no end of its own.
    ListEnd finish()
    {
        if (held_return_ && !parts_.add_part(&CarriageReturn, 1)) {
            return ListEnd::ShortOfMemory;
        }
        held_return_ = false;
        return parts_.end_name() ? ListEnd::Read : ListEnd::ShortOfMemory;
    }

private:
    // A part of a name, and whether the name ends after it.
    bool add(const char* bytes, std::size_t count, bool ends)
    {
        if (held_return_ && !(ends && count == 0) && !parts_.add_part(&CarriageReturn, 1)) {
            return false;
        }
        held_return_ = false;
        if (end_ == LineEnd && count > 0 && bytes[count - 1] == CarriageReturn) {
            --count;
            held_return_ = !ends;
        }
        if (count > 0 && !parts_.add_part(bytes, count)) {
            return false;
        }
        return !ends || parts_.end_name();
    }

    NameParts& parts_;
    char end_;
    bool held_return_ = false;
};

ListRead failed(const RunFailure& failure)
{
    return {ListEnd::Failed, failure};
}

}  // namespace

ListRead read_name_list(platform::System& system, const char* name, bool null_names, NameParts& parts)
{
    InputFile list(system);
    const RunFailure opened = is_standard_stream(name) ? list.open_standard() : list.open(name);
    if (opened.failed()) {
        return failed(opened);
    }
    NameCutter cutter(parts, null_names);
    for (;;) {
        const BlockRead read = list.read_block(list_block.data(), list_block.size());
        if (read.outcome.failed()) {
            return failed(at_site(read.outcome, FailureSite::ReadInput));
        }
        if (read.delivered == 0) {
            break;
        }
        const ListEnd cut = cutter.cut(reinterpret_cast<const char*>(list_block.data()), read.delivered);
        if (cut != ListEnd::Read) {
            return {cut, NoFailure};
        }
    }
    const RunFailure closed = list.close();
    if (closed.failed()) {
        return failed(closed);
    }
    return {cutter.finish(), NoFailure};
}

}  // namespace quorvel
