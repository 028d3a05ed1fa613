#pragma once

#include "driver/batch.h"
#include "driver/name_list.h"
#include "driver/output_name.h"
#include "driver/run_failure.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace quorvel {

// What tells two files of the batch apart: an existing file by its identity,
// one yet to be made by its folder's identity and its own name.
struct FileKey {
    bool known = false;
    platform::FileIdentity identity{};
    const char* name = nullptr;
    // A regular file that held nothing when it was looked at.
    bool empty = false;
};

// A key of the batch: an entry's input, or its output.
struct KeyRef {
    std::size_t entry;
    bool output;
};

struct Entry {
    // Where the names start among the list's names: offsets, which stay
    // right while the names grow and move.
    std::size_t input = 0;
    std::size_t output = 0;
    FileKey input_key;
    FileKey output_key;
    // What the output's look in the batch's folder saw, kept for its
    // conversion, which then does not look again.
    platform::OutputLook look;
    // Named by the pattern, which matched nothing.
    bool unmatched = false;
    // How the pattern's search failed, when it did: its folder is missing.
    platform::Outcome search;
    // The output of another entry, output_of, which would be its own output:
    // an earlier output that a pattern took in, which is not converted.
    bool left_out = false;
    std::size_t output_of = 0;
    // Decoding: the input has no body to decode, so the entry has no output.
    bool no_output = false;
    // Decoding: a further body of the entry before, whose input it shares and
    // is decoded with; its own input is no file of the batch.
    bool further_body = false;
    // Decoding: how many bodies' names the look at the input found, and
    // where the entries of its further bodies start, one after another.
    std::size_t bodies = 0;
    std::size_t further_bodies = 0;
    // Decoding: the input is a pipe or device, which was not read for its
    // bodies' names, as a second read would find nothing.
    bool read_once = false;
    // The file the entry's conversion opened as its output, once it has: a
    // later entry's output that turns out to be that file is not written.
    // Its identity, when the open knew it (a file made new is known by its
    // name).
    bool wrote = false;
    bool written_known = false;
    platform::FileIdentity written{};
    // The earlier key of the same file that the input's key (0) or the
    // output's (1) clashes with, when it does: the clashes are told in the
    // order the files were named, not in the keys' order, which hangs on
    // the files' identities.
    bool clashes[2] = {false, false};
    KeyRef clashes_with[2] = {};
};

// The order of two names as the system tells names apart: on Windows,
// whatever their letters' case.
int compare_names(const char* left, const char* right);

// Items of one kind in a block that doubles when it is full.  A block that
// cannot grow is left as it was.
template <typename Item>
class Growing {
    // Moved by realloc and filled by memcpy.
    static_assert(std::is_trivially_copyable_v<Item>);

public:
    Growing(std::size_t first, Reallocation* reallocate) : first_(first), reallocate_(reallocate) {}
    Growing(const Growing&) = delete;
    Growing& operator=(const Growing&) = delete;
    Growing(Growing&&) = delete;
    Growing& operator=(Growing&&) = delete;
    ~Growing() { std::free(items_); }

    // Room for count more items after the used ones.
    bool make_room(std::size_t count)
    {
        if (count <= capacity_ - used_) {
            return true;
        }
        std::size_t capacity = capacity_ == 0 ? first_ : capacity_;
        while (capacity - used_ < count) {
            if (capacity > SIZE_MAX / sizeof(Item) / 2) {
                return false;
            }
            capacity *= 2;
        }
        const std::size_t bytes = capacity * sizeof(Item);
        void* grown = reallocate_ != nullptr ? reallocate_->reallocate(items_, bytes) : std::realloc(items_, bytes);
        if (grown == nullptr) {
            return false;
        }
        items_ = static_cast<Item*>(grown);
        capacity_ = capacity;
        return true;
    }

    bool append(const Item* items, std::size_t count)
    {
        if (!make_room(count)) {
            return false;
        }
        std::memcpy(items_ + used_, items, count * sizeof(Item));
        used_ += count;
        return true;
    }

    // The count items after the used ones, which make_room made room for and
    // the caller has filled, are used from now on.
    void use(std::size_t count) { used_ += count; }

    [[nodiscard]] Item* data() { return items_; }
    [[nodiscard]] const Item* data() const { return items_; }
    [[nodiscard]] std::size_t size() const { return used_; }

private:
    std::size_t first_;
    Reallocation* reallocate_;
    Item* items_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// How large each block starts: a batch of a few files takes one of each.
constexpr std::size_t FirstEntries = 16;
constexpr std::size_t FirstNameBytes = 512;

enum class Respelling { Done, NotText, ShortOfMemory };

// All the batch needs, taken while its list is made, before the first file:
// the entries, the names of the inputs and then of the outputs, and the keys
// to sort.  Once the outputs are derived the names grow no more, and the keys
// may point into them.  The list's reader hands its names straight to it.
class BatchList final : public NameParts {
public:
    explicit BatchList(Reallocation* reallocate)
        : entries_(FirstEntries, reallocate), names_(FirstNameBytes, reallocate), keys_(2 * FirstEntries, reallocate)
    {
    }
    BatchList(const BatchList&) = delete;
    BatchList& operator=(const BatchList&) = delete;
    BatchList(BatchList&&) = delete;
    BatchList& operator=(BatchList&&) = delete;
    ~BatchList() = default;

    bool add(const char* name, bool unmatched, const platform::Outcome& search = platform::Succeeded);
    // A name of a list, in the parts its blocks hold it in.
    bool add_part(const char* bytes, std::size_t count) override;
    // The end of the name added in parts; none when no part came.
    bool end_name() override;

    // Whether the names of the entries from first on are UTF-8.
    [[nodiscard]] bool utf8_from(std::size_t first) const;
    // The names of the entries from first on, of a list in the code page,
    // spelled again in UTF-8 after the others.
    Respelling respell_from(std::size_t first, platform::Texts& texts, unsigned code_page);
    // A pattern's matches, from first on, by name.
    void sort_from(std::size_t first);

    bool add_output(Entry& entry, const FileName& output);
    // Decoding: the name of a body of the entry at index, the first as its
    // output, each further one as an entry of its own after the list's.
    bool add_decoded_output(std::size_t index, const char* output, std::size_t size, bool first);

    // Two keys for each entry: its input and its output.
    bool make_room_for_keys() { return keys_.make_room(2 * entries_.size()); }

    [[nodiscard]] std::size_t entries() const { return entries_.size(); }
    [[nodiscard]] Entry& at(std::size_t index) { return entries_.data()[index]; }
    [[nodiscard]] const Entry& at(std::size_t index) const { return entries_.data()[index]; }
    [[nodiscard]] const Entry* all() const { return entries_.data(); }
    [[nodiscard]] const char* input_of(const Entry& entry) const { return names_.data() + entry.input; }
    [[nodiscard]] const char* output_of(const Entry& entry) const { return names_.data() + entry.output; }
    // Room for two keys an entry, to sort.
    [[nodiscard]] KeyRef* keys() { return keys_.data(); }

    // The list of names the batch read, if it read one.
    void set_list_facts(const platform::FileFacts& facts) { list_facts_ = facts; }
    [[nodiscard]] const platform::FileFacts& list_facts() const { return list_facts_; }

private:
    Growing<Entry> entries_;
    Growing<char> names_;
    Growing<KeyRef> keys_;
    // Where the name being added in parts starts among the names.
    bool in_name_ = false;
    std::size_t name_start_ = 0;
    platform::FileFacts list_facts_{};
};

// Why the list of files could not be made: the status, and the words told,
// which may name the list's encoding and its code page.
struct ListFailure {
    int status;
    std::string_view words;
    // About the list of names itself, which the line names.
    bool of_list_file = false;
    // The list could not be opened, read or closed: told as a file is.
    RunFailure read{};
    std::string_view encoding{};
    std::string_view words_after{};
    // The code page, after the words; 0: none.
    unsigned code_page = 0;
};

// Everything the batch allocates, it takes here, before the first file: the
// names of the command line's patterns and of the list, and their outputs.
// list_named_none: the list was read, and named no file.
ListFailure make_list(platform::System& system, UserStreams& streams, BatchList& list, const BatchRequest& request,
                      bool& list_named_none);

// The line that tells why the list could not be made, on the name told.
void tell_list_failure(UserStreams& streams, const char* told, const ListFailure& failure);

}  // namespace quorvel
