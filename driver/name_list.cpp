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
using ListBlock = std::array<unsigned char, BlockSize>;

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

// The list's text, in its encoding, cut into names.
class ListText {
public:
    ListText(NameParts& parts, bool null_names, ListEncoding encoding)
        : cutter_(parts, null_names), utf16_(encoding != ListEncoding::Bytes),
          reader_(encoding == ListEncoding::Utf16Be)
    {
    }

    ListEnd take(const unsigned char* bytes, std::size_t count)
    {
        if (!utf16_) {
            return cutter_.cut(reinterpret_cast<const char*>(bytes), count);
        }
        return cutter_.cut(decoded_.data(), reader_.convert(bytes, count, decoded_.data()));
    }

    ListEnd finish()
    {
        std::size_t held = 0;
        if (utf16_ && !reader_.finish(decoded_.data(), held)) {
            return ListEnd::CutShort;
        }
        const ListEnd cut = cutter_.cut(decoded_.data(), held);
        return cut != ListEnd::Read ? cut : cutter_.finish();
    }

private:
    NameCutter cutter_;
    bool utf16_;
    Utf16Reader reader_;
    // A block of UTF-16 in UTF-8.
    std::array<char, Utf16Reader::room_for(BlockSize)> decoded_{};
};

ListRead failed(const RunFailure& failure)
{
    return {ListEnd::Failed, failure};
}

struct FilledBlock {
    BlockRead read;
    // A read delivered nothing: the list has ended, and is not read again.
    bool ended = false;
};

// Reads into the block until it is full or the list ends: the list's form is
// told by its first bytes, however a pipe delivers them.
FilledBlock fill_block(InputFile& list, ListBlock& list_block)
{
    FilledBlock filled;
    while (filled.read.delivered < list_block.size()) {
        const std::size_t at = filled.read.delivered;
        const BlockRead read = list.read_block(list_block.data() + at, list_block.size() - at);
        if (read.outcome.failed() || read.delivered == 0) {
            filled.read.outcome = read.outcome;
            filled.ended = true;
            return filled;
        }
        filled.read.delivered += read.delivered;
    }
    return filled;
}

}  // namespace

ListRead read_name_list(platform::System& system, UserStreams& streams, const char* name, bool null_names,
                        NameParts& parts)
{
    InputFile list(system);
    const RunFailure opened = is_standard_stream(name) ? list.open_standard() : list.open(name);
    if (opened.failed()) {
        return failed(opened);
    }
    const RunFailure admitted = streams.admit_read(list.facts());
    if (admitted.failed()) {
        return failed(admitted);
    }
    ListBlock list_block;
    const FilledBlock first = fill_block(list, list_block);
    if (first.read.outcome.failed()) {
        return failed(at_site(first.read.outcome, FailureSite::ReadInput));
    }
    const ListForm form = list_form(list_block.data(), first.read.delivered, null_names);
    if (form.encoding == ListEncoding::Utf32Le || form.encoding == ListEncoding::Utf32Be) {
        return {ListEnd::Unreadable, NoFailure, form.encoding};
    }
    ListText text(parts, null_names, form.encoding);
    BlockRead read = first.read;
    std::size_t skipped = form.mark;
    bool ended = first.ended;
    while (read.delivered > 0) {
        const ListEnd cut = text.take(list_block.data() + skipped, read.delivered - skipped);
        if (cut != ListEnd::Read) {
            return {cut, NoFailure, form.encoding};
        }
        if (ended) {
            break;
        }
        skipped = 0;
        read = list.read_block(list_block.data(), list_block.size());
        if (read.outcome.failed()) {
            return failed(at_site(read.outcome, FailureSite::ReadInput));
        }
        ended = read.delivered == 0;
    }
    const RunFailure closed = list.close();
    if (closed.failed()) {
        return failed(closed);
    }
    return {text.finish(), NoFailure, form.encoding, list.facts()};
}

}  // namespace quorvel
