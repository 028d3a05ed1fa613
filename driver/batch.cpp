#include "driver/batch.h"

#include "driver/console_pace.h"
#include "driver/console_texts.h"
#include "driver/file_conversion.h"
#include "driver/file_decoding.h"
#include "driver/name_list.h"
#include "driver/output_name.h"
#include "platform/dos_error.h"
#include "platform/threads.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

// What the standard-error line names when the batch as a whole fails.
constexpr char BatchName[] = "--each";

// What tells two files of the batch apart: an existing file by its identity,
// one yet to be made by its folder's identity and its own name.
struct FileKey {
    bool known = false;
    platform::FileIdentity identity{};
    const char* name = nullptr;
    // A regular file that held nothing when it was looked at.
    bool empty = false;
};

struct Entry {
    // Where the names start among the list's names: offsets, which stay
    // right while the names grow and move.
    std::size_t input;
    std::size_t output;
    FileKey input_key;
    FileKey output_key;
    // What the output's look in the batch's folder saw, kept for its
    // conversion, which then does not look again.
    platform::OutputLook look;
    // Named by the pattern, which matched nothing.
    bool unmatched;
    // How the pattern's search failed, when it did: its folder is missing.
    platform::Outcome search;
    // The output of another entry, output_of, which would be its own output:
    // an earlier output that a pattern took in, which is not converted.
    bool left_out;
    std::size_t output_of;
    // Decoding: the input has no body to decode, so the entry has no output.
    bool no_output = false;
    // Decoding: a further body of the entry before, whose input it shares and
    // is decoded with; its own input is no file of the batch.
    bool further_body = false;
    // The earlier key of the same file that the input's key (0) or the
    // output's (1) clashes with, when it does: the clashes are told in the
    // order the files were named, not in the keys' order, which hangs on
    // the files' identities.
    bool clashes[2] = {false, false};
    std::size_t clash_entry[2] = {0, 0};
    bool clash_output[2] = {false, false};
};

enum class Respelling { Done, NotText, ShortOfMemory };

// A key of the batch: an entry's input, or its output.
struct KeyRef {
    std::size_t entry;
    bool output;
};

unsigned char folded(unsigned char byte)
{
    return platform::NamesIgnoreCase && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a')
                                                                   : byte;
}

int compare_names(const char* left, const char* right)
{
    const auto* a = reinterpret_cast<const unsigned char*>(left);
    const auto* b = reinterpret_cast<const unsigned char*>(right);
    while (*a != '\0' && folded(*a) == folded(*b)) {
        ++a;
        ++b;
    }
    return static_cast<int>(folded(*a)) - static_cast<int>(folded(*b));
}

int compare_keys(const FileKey& left, const FileKey& right)
{
    if (left.identity.volume != right.identity.volume) {
        return left.identity.volume < right.identity.volume ? -1 : 1;
    }
    if (left.identity.index != right.identity.index) {
        return left.identity.index < right.identity.index ? -1 : 1;
    }
    if (left.name == nullptr || right.name == nullptr) {
        return (left.name != nullptr ? 1 : 0) - (right.name != nullptr ? 1 : 0);
    }
    return compare_names(left.name, right.name);
}

void* reallocated(void* block, std::size_t bytes)
{
    return std::realloc(block, bytes);
}

// Items of one kind in a block that doubles when it is full.  A block that
// cannot grow is left as it was.
template <typename Item>
class Growing {
    // Moved by realloc and filled by memcpy.
    static_assert(std::is_trivially_copyable_v<Item>);

public:
    explicit Growing(std::size_t first) : first_(first) {}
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
        void* grown = reallocate_batch_list(items_, capacity * sizeof(Item));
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
    Item* items_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// How large each block starts: a batch of a few files takes one of each.
constexpr std::size_t FirstEntries = 16;
constexpr std::size_t FirstNameBytes = 512;

// All the batch needs, taken while its list is made, before the first file:
// the entries, the names of the inputs and then of the outputs, and the keys
// to sort.  Once the outputs are derived the names grow no more, and the keys
// may point into them.
class BatchList {
public:
    bool add(const char* name, bool unmatched, const platform::Outcome& search = platform::Succeeded)
    {
        const Entry added{names_.size(), 0, {}, {}, {}, unmatched, search, false, 0};
        return names_.append(name, std::strlen(name) + 1) && entries_.append(&added, 1);
    }

    // A name of a list, in the parts its blocks hold it in.
    bool add_part(const char* bytes, std::size_t count)
    {
        if (!in_name_) {
            in_name_ = true;
            name_start_ = names_.size();
        }
        return names_.append(bytes, count);
    }

    // The end of the name added in parts; none when no part came.
    bool end_name()
    {
        if (!in_name_) {
            return true;
        }
        in_name_ = false;
        const Entry added{name_start_, 0, {}, {}, {}, false, platform::Succeeded, false, 0};
        constexpr char End = '\0';
        return names_.append(&End, 1) && entries_.append(&added, 1);
    }

    // Whether the names of the entries from first on are UTF-8.
    [[nodiscard]] bool utf8_from(std::size_t first) const
    {
        for (std::size_t index = first; index < entries_.size(); ++index) {
            const char* name = names_.data() + entries_.data()[index].input;
            if (!is_utf8(name, std::strlen(name))) {
                return false;
            }
        }
        return true;
    }

    // The names of the entries from first on, of a list in the code page,
    // spelled again in UTF-8 after the others.
    Respelling respell_from(std::size_t first, platform::System& system, unsigned code_page)
    {
        for (std::size_t index = first; index < entries_.size(); ++index) {
            Entry& entry = entries_.data()[index];
            const std::size_t length = std::strlen(names_.data() + entry.input);
            // A byte of a code page is at most one unit, in at most three bytes.
            const std::size_t room = 3 * length + 1;
            if (!names_.make_room(room)) {
                return Respelling::ShortOfMemory;
            }
            const std::size_t written = system.utf8_from_code_page(code_page, names_.data() + entry.input, length,
                                                                   names_.data() + names_.size(), room);
            if (written == room) {
                return Respelling::NotText;
            }
            entry.input = names_.size();
            names_.use(written + 1);
        }
        return Respelling::Done;
    }

    // A pattern's matches, from first on, by name.
    void sort_from(std::size_t first)
    {
        const char* names = names_.data();
        std::sort(entries_.data() + first, entries_.data() + entries_.size(),
                  [names](const Entry& left, const Entry& right) {
                      return compare_names(names + left.input, names + right.input) < 0;
                  });
    }

    bool add_output(Entry& entry, const FileName& output)
    {
        entry.output = names_.size();
        return names_.append(output.c_str(), output.size() + 1);
    }

    // Decoding: the name of a body of the entry at index, the first as its
    // output, each further one as an entry of its own after the list's.
    bool add_decoded_output(std::size_t index, const char* output, std::size_t size, bool first)
    {
        if (!first) {
            Entry further = entries_.data()[index];
            further.further_body = true;
            if (!entries_.append(&further, 1)) {
                return false;
            }
            index = entries_.size() - 1;
        }
        entries_.data()[index].output = names_.size();
        constexpr char End = '\0';
        return names_.append(output, size) && names_.append(&End, 1);
    }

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
    Growing<Entry> entries_{FirstEntries};
    Growing<char> names_{FirstNameBytes};
    Growing<KeyRef> keys_{2 * FirstEntries};
    // Where the name being added in parts starts among the names.
    bool in_name_ = false;
    std::size_t name_start_ = 0;
    platform::FileFacts list_facts_{};
};

// The names of a list, as the list's reader hands them over.
class ListNames final : public NameParts {
public:
    explicit ListNames(BatchList& list) : list_(list) {}
    bool add_part(const char* bytes, std::size_t count) override { return list_.add_part(bytes, count); }
    bool end_name() override { return list_.end_name(); }

private:
    BatchList& list_;
};

// The names the user's patterns stand for, kept as they are found: on Windows
// the program expands them itself.
class Collector final : public platform::System::NameVisitor {
public:
    explicit Collector(BatchList& list) : list_(list) {}

    void visit(const char* name) override
    {
        if (short_of_memory_) {
            return;
        }
        if (list_.add(name, false)) {
            ++found_;
        } else {
            short_of_memory_ = true;
        }
    }

    [[nodiscard]] bool short_of_memory() const { return short_of_memory_; }

    // How many names were kept since the last time asked.
    std::size_t take_found()
    {
        const std::size_t found = found_;
        found_ = 0;
        return found;
    }

private:
    BatchList& list_;
    bool short_of_memory_ = false;
    std::size_t found_ = 0;
};

// Each pattern is searched once: a second search may find other files, as
// files come and go meanwhile.  False when the list cannot grow.
bool collect(platform::System& system, BatchList& list, CommandLineNames patterns)
{
    Collector collector(list);
    for (const char* pattern = patterns.next(); pattern != nullptr; pattern = patterns.next()) {
        const std::size_t first = list.entries();
        const platform::Outcome searched = system.expand(pattern, collector);
        if (collector.short_of_memory()) {
            return false;
        }
        if (collector.take_found() == 0) {
            if (!list.add(pattern, true, searched)) {
                return false;
            }
        } else {
            list.sort_from(first);
        }
    }
    return true;
}

FileKey key_of_file(platform::System& system, const char* name)
{
    platform::FileFacts facts;
    if (system.look_at_name(name, facts).failed() || !facts.has_identity) {
        return {};
    }
    return {true, facts.identity, nullptr, facts.kind == platform::FileKind::Regular && facts.size == 0};
}

// The folder of the output looked at last: the files of a batch mostly share
// one, which is then looked at once.
struct LastFolder {
    FileName name;
    FileKey key;
    bool looked = false;
};

// An output that is there is known by its identity; one yet to be made by its
// folder's and its own name.
FileKey key_of_output(platform::System& system, const char* name, LastFolder& folder)
{
    FileKey key = key_of_file(system, name);
    if (key.known) {
        return key;
    }
    const std::size_t length = std::strlen(name);
    const std::size_t start = file_name_start(name, length);
    const bool here = start == 0;
    const char* folder_name = here ? "." : name;
    const std::size_t folder_length = here ? 1 : start;
    const bool same = folder.looked && folder.name.size() == folder_length &&
                      std::memcmp(folder.name.c_str(), folder_name, folder_length) == 0;
    if (!same) {
        folder.looked = folder.name.assign(folder_name, folder_length);
        folder.key = folder.looked ? key_of_file(system, folder.name.c_str()) : FileKey{};
    }
    key = folder.key;
    key.name = name + start;
    return key;
}

// The folder of the batch's first output, which the outputs of a batch mostly
// share: reached once and held for the whole run, so that each output in it
// is looked at there once, by its own name, and the folder itself never again.
class HeldFolder {
public:
    explicit HeldFolder(platform::System& system) : system_(system) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder(HeldFolder&&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    ~HeldFolder()
    {
        if (held_) {
            system_.leave_folder(folder_);
        }
    }

    // Whether the output is in the held folder (the first output's folder is
    // taken, reached at the first call); start: where the output's own entry
    // name begins in it.
    bool holds(const char* output, std::size_t& start)
    {
        start = file_name_start(output, std::strlen(output));
        // Only a "/" ends the folder for the system's own walk: after any other
        // mark the rest of the name is not an entry of that folder.
        if (start != 0 && output[start - 1] != '/') {
            return false;
        }
        const char* name = start == 0 ? "." : output;
        const std::size_t length = start == 0 ? 1 : start;
        if (!tried_) {
            tried_ = true;
            held_ = name_.assign(name, length) && !system_.find_folder(name_.c_str(), folder_).failed();
            key_ = held_ ? key_of_folder() : FileKey{};
        }
        return held_ && name_.size() == length && std::memcmp(name_.c_str(), name, length) == 0;
    }

    [[nodiscard]] platform::File folder() const { return folder_; }
    [[nodiscard]] const FileKey& key() const { return key_; }

private:
    FileKey key_of_folder()
    {
        platform::FileFacts facts;
        if (system_.look_at(folder_, facts).failed() || !facts.has_identity) {
            return {};
        }
        return {true, facts.identity, nullptr};
    }

    platform::System& system_;
    FileName name_;
    platform::File folder_{};
    FileKey key_;
    bool tried_ = false;
    bool held_ = false;
};

// The output looked at in the held folder: known by its identity when it is
// there, by the folder's and its own name when it is missing.  Anything else
// (another user's link, a link to nothing, a failed look) is known as a look
// following every link knows it, and its conversion looks again.
bool key_in_held_folder(platform::System& system, HeldFolder& held, const char* output, Entry& entry)
{
    std::size_t start = 0;
    if (!held.holds(output, start)) {
        return false;
    }
    platform::OutputPlace place;
    const bool found = !system.find_output_from(held.folder(), output + start, entry.look, place).failed();
    system.leave(place);
    if (found && place.kind == platform::EntryKind::Present && place.facts.has_identity) {
        entry.output_key = {true, place.facts.identity, nullptr};
        return true;
    }
    if (found && place.kind == platform::EntryKind::Missing) {
        entry.output_key = held.key();
        entry.output_key.name = output + start;
        return true;
    }
    entry.look.kept = false;
    return false;
}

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

constexpr ListFailure ListMade{0, ""};
constexpr ListFailure ShortOfMemory{dos_error::NotEnoughMemory, "not enough memory for the list of files"};
constexpr ListFailure NameTooLong{dos_error::PathNotFound, "a name is too long"};
constexpr ListFailure ListHoldsNul{dos_error::InvalidParameter,
                                   "holds a NUL byte: do its names end in NUL? then add --null", true};

// A list in an encoding that is not read, or cut short in one that is.
ListFailure refused_encoding(ListEncoding encoding, std::string_view why)
{
    return {dos_error::InvalidParameter, "is ", true, {}, encoding_name(encoding), why};
}

ListFailure read_in_code_page(platform::System& system, BatchList& list, std::size_t first)
{
    const unsigned code_page = system.list_code_page();
    if (code_page == 0 || list.utf8_from(first)) {
        return ListMade;
    }
    switch (list.respell_from(first, system, code_page)) {
    case Respelling::Done:
        return ListMade;
    case Respelling::ShortOfMemory:
        return ShortOfMemory;
    case Respelling::NotText:
        break;
    }
    return {dos_error::InvalidParameter, "is neither UTF-8 nor text of code page ", true, {}, {}, {}, code_page};
}

// The list's names, after those of the command line.  A list of bytes that
// are not UTF-8 is in the code page of the system's shell, where it has one.
// named_none: the list was read, and named no file.
ListFailure read_list(platform::System& system, UserStreams& streams, BatchList& list, const BatchRequest& request,
                      bool& named_none)
{
    if (request.list == nullptr) {
        return ListMade;
    }
    const std::size_t first = list.entries();
    ListNames names(list);
    const ListRead read = read_name_list(system, streams, request.list, request.null_names, names);
    list.set_list_facts(read.facts);
    named_none = read.end == ListEnd::Read && list.entries() == first;
    switch (read.end) {
    case ListEnd::Read:
        return read.encoding == ListEncoding::Bytes ? read_in_code_page(system, list, first) : ListMade;
    case ListEnd::ShortOfMemory:
        return ShortOfMemory;
    case ListEnd::HoldsNul:
        return ListHoldsNul;
    case ListEnd::Unreadable:
        return refused_encoding(read.encoding, " text, which quorvel does not read: save it as UTF-8 or UTF-16");
    case ListEnd::CutShort:
        return refused_encoding(read.encoding, " text that stops halfway through a character");
    case ListEnd::Failed:
        break;
    }
    return {read.failure.error, "", true, read.failure};
}

// Derives every output name into the list, after the inputs' names.
ListFailure derive_outputs(BatchList& list)
{
    FileName derived;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        Entry& entry = list.at(index);
        if (entry.unmatched) {
            continue;
        }
        if (!derive_output_name(list.input_of(entry), derived)) {
            return NameTooLong;
        }
        if (!list.add_output(entry, derived)) {
            return ShortOfMemory;
        }
    }
    return ListMade;
}

// The names the bodies of one input of a batch would be decoded into.
class BodyNames final : public DecodedNames {
public:
    BodyNames(BatchList& list, std::size_t entry) : list_(list), entry_(entry) {}
    bool take(const char* name, std::size_t size) override
    {
        const bool first = bodies_ == 0;
        ++bodies_;
        return list_.add_decoded_output(entry_, name, size, first);
    }
    [[nodiscard]] std::size_t bodies() const { return bodies_; }

private:
    BatchList& list_;
    std::size_t entry_;
    std::size_t bodies_ = 0;
};

// Reads each input through for the names its bodies would be decoded into,
// as the outputs of a conversion are derived: every one is checked before the
// first file.
ListFailure find_decoded_outputs(platform::System& system, BatchList& list)
{
    const std::size_t inputs = list.entries();
    for (std::size_t index = 0; index < inputs; ++index) {
        if (list.at(index).unmatched) {
            continue;
        }
        BodyNames names(list, index);
        if (!find_decoded_names(system, list.input_of(list.at(index)), names)) {
            return ShortOfMemory;
        }
        list.at(index).no_output = names.bodies() == 0;
    }
    return ListMade;
}

// Everything the batch allocates, it takes here, before the first file.
ListFailure make_list(platform::System& system, UserStreams& streams, BatchList& list, const BatchRequest& request,
                      bool& list_named_none)
{
    if (!collect(system, list, request.names)) {
        return ShortOfMemory;
    }
    const ListFailure listed = read_list(system, streams, list, request, list_named_none);
    if (listed.status != 0) {
        return listed;
    }
    const ListFailure derived = request.decode ? find_decoded_outputs(system, list) : derive_outputs(list);
    if (derived.status != 0) {
        return derived;
    }
    return list.make_room_for_keys() ? ListMade : ShortOfMemory;
}

// Once the list is made: its names move no more.
void look_at_files(platform::System& system, BatchList& list, HeldFolder& held)
{
    LastFolder folder;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        Entry& entry = list.at(index);
        if (entry.unmatched) {
            continue;
        }
        if (!entry.further_body) {
            entry.input_key = key_of_file(system, list.input_of(entry));
        }
        const char* output = list.output_of(entry);
        if (!entry.no_output && !key_in_held_folder(system, held, output, entry)) {
            entry.output_key = key_of_output(system, output, folder);
        }
    }
}

const FileKey& key_of(const Entry* entries, const KeyRef& ref)
{
    return ref.output ? entries[ref.entry].output_key : entries[ref.entry].input_key;
}

// Keys of one file side by side, in the order the user named them: the first
// of them is the one each later entry is told against.
bool key_before(const Entry* all, const KeyRef& left, const KeyRef& right)
{
    const int order = compare_keys(key_of(all, left), key_of(all, right));
    if (order != 0) {
        return order < 0;
    }
    if (left.entry != right.entry) {
        return left.entry < right.entry;
    }
    return !left.output && right.output;
}

bool same_name(const char* left, const char* right)
{
    return std::strcmp(left, right) == 0;
}

// The output of one entry is the input of another: told on the entry whose
// output it is, naming that output when its name is not the input's.
void tell_replaced_input(UserStreams& streams, const char* told, const char* output, const char* input)
{
    const bool spelled_alike = same_name(output, input);
    streams.tell_error_line({{told, true},
                             {": its output ", false},
                             {spelled_alike ? "" : output, true},
                             {spelled_alike ? "" : " ", false},
                             {"would replace ", false},
                             {input, true},
                             {", another input", false}});
}

// Two entries would make one output: the later names the output and the
// earlier input whose output it is.
void tell_shared_output(UserStreams& streams, const BatchList& list, const Entry& earlier, const Entry& later)
{
    const char* output = list.output_of(later);
    const bool spelled_alike = same_name(output, list.output_of(earlier));
    streams.tell_error_line({{list.input_of(later), true},
                             {": would make ", false},
                             {output, true},
                             {spelled_alike ? "" : ", the same file as ", false},
                             {spelled_alike ? "" : list.output_of(earlier), true},
                             {", the output of ", false},
                             {list.input_of(earlier), true}});
}

// Two keys of one file, from two entries (an entry's own input and output are
// refused when the file comes, as in a single run), the first named first:
// the later entry is told, in the words the user typed.
void tell_collision(UserStreams& streams, const BatchList& list, const KeyRef& first, const KeyRef& second)
{
    const Entry& one = list.at(first.entry);
    const Entry& other = list.at(second.entry);
    const char* earlier = list.input_of(one);
    const char* later = list.input_of(other);
    if (!first.output && !second.output && same_name(earlier, later)) {
        streams.tell_error(later, "is named twice");
    } else if (!first.output && !second.output) {
        streams.tell_error_line({{later, true}, {": the same file as ", false}, {earlier, true}});
    } else if (first.output && second.output) {
        tell_shared_output(streams, list, one, other);
    } else if (first.output) {
        tell_replaced_input(streams, earlier, list.output_of(one), later);
    } else {
        tell_replaced_input(streams, later, list.output_of(other), earlier);
    }
}

// An input named twice makes its output twice too: that is told once, as the
// input's.
bool named_twice_told(const Entry* all, const KeyRef& first, const KeyRef& second)
{
    const FileKey& one = all[first.entry].input_key;
    const FileKey& other = all[second.entry].input_key;
    return first.output && second.output && one.known && other.known && compare_keys(one, other) == 0;
}

// Whether the entry's output would be its input itself: X.uue's is.
bool is_own_output(const Entry& entry)
{
    return entry.input_key.known && entry.output_key.known && compare_keys(entry.input_key, entry.output_key) == 0;
}

// The keys of one file, sorted side by side from first to end: the entry that
// makes it its output from another input, or none.
const KeyRef* maker_of(const Entry* all, const KeyRef* first, const KeyRef* end)
{
    for (const KeyRef* key = first; key != end; ++key) {
        if (key->output && !is_own_output(all[key->entry])) {
            return key;
        }
    }
    return nullptr;
}

// A pattern that matches the outputs of a batch run before (--each *.* twice)
// takes them in as entries, each the output of another entry, and its own
// output too.  Such an entry is left out: it is not converted, and it is no
// clash; it stays the other's output, replaced or kept by that one's
// conversion.  The keys of the entries left out are taken out of the sorted
// keys, whose count is returned.
std::size_t leave_out_earlier_outputs(BatchList& list, KeyRef* keys, std::size_t count)
{
    const Entry* all = list.all();
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && compare_keys(key_of(all, keys[start]), key_of(all, keys[end])) == 0) {
            ++end;
        }
        const KeyRef* const maker = maker_of(all, keys + start, keys + end);
        for (std::size_t other = start; maker != nullptr && other < end; ++other) {
            Entry& entry = list.at(keys[other].entry);
            if (!keys[other].output && keys[other].entry != maker->entry && is_own_output(entry)) {
                entry.left_out = true;
                entry.output_of = maker->entry;
            }
        }
        start = end;
    }
    return static_cast<std::size_t>(
        std::remove_if(keys, keys + count, [all](const KeyRef& key) { return all[key.entry].left_out; }) - keys);
}

// An output that is the list of names would replace it, which is read whole
// before the first file but named by the user as what it is: told on the
// entry whose output it is, naming the list.
bool output_replaces_list(UserStreams& streams, const BatchList& list, const char* list_name)
{
    const platform::FileFacts& facts = list.list_facts();
    if (list_name == nullptr || !facts.has_identity || facts.kind != platform::FileKind::Regular) {
        return false;
    }
    bool replaces = false;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const Entry& entry = list.at(index);
        const FileKey& output = entry.output_key;
        if (!entry.left_out && output.known && output.name == nullptr && output.identity == facts.identity) {
            replaces = true;
            const char* output_name = list.output_of(entry);
            const bool spelled_alike = same_name(output_name, list_name);
            streams.tell_error_line({{list.input_of(entry), true},
                                     {": its output ", false},
                                     {spelled_alike ? "" : output_name, true},
                                     {spelled_alike ? "" : " ", false},
                                     {"would replace ", false},
                                     {list_name, true},
                                     {", the list of files", false}});
        }
    }
    return replaces;
}

// A key belongs to one file only, so it clashes with one earlier key at most.
void note_clash(Entry& entry, bool output, const KeyRef& earlier)
{
    const std::size_t side = output ? 1 : 0;
    entry.clashes[side] = true;
    entry.clash_entry[side] = earlier.entry;
    entry.clash_output[side] = earlier.output;
}

void tell_clashes_in_order(UserStreams& streams, const BatchList& list)
{
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const Entry& entry = list.at(index);
        for (const std::size_t side : {std::size_t{0}, std::size_t{1}}) {
            if (entry.clashes[side]) {
                tell_collision(streams, list, {entry.clash_entry[side], entry.clash_output[side]}, {index, side == 1});
            }
        }
    }
}

// Sorts every key and looks at neighbours: thousands of files cost a sort, not
// a comparison of every pair.  Each later key of a file is told against its
// first, the first named.
bool batch_collides(UserStreams& streams, BatchList& list)
{
    KeyRef* const keys = list.keys();
    const Entry* all = list.all();
    std::size_t count = 0;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        for (const bool output : {false, true}) {
            if (key_of(all, {index, output}).known) {
                keys[count++] = {index, output};
            }
        }
    }
    std::sort(keys, keys + count,
              [all](const KeyRef& left, const KeyRef& right) { return key_before(all, left, right); });
    count = leave_out_earlier_outputs(list, keys, count);
    bool collided = false;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && compare_keys(key_of(all, keys[start]), key_of(all, keys[end])) == 0) {
            ++end;
        }
        for (std::size_t other = start + 1; other < end; ++other) {
            if (keys[start].entry != keys[other].entry && !named_twice_told(all, keys[start], keys[other])) {
                collided = true;
                note_clash(list.at(keys[other].entry), keys[other].output, keys[start]);
            }
        }
        start = end;
    }
    tell_clashes_in_order(streams, list);
    return collided;
}

// Standard output or error sent into any file of the batch would change it
// while, or after, it is converted.  An input that such a stream emptied
// ("quorvel --each a.txt b.txt > b.txt") stops the whole batch before its
// first file, as it stops a single run: the first such input, or null, and
// its refusal.
const char* admit_batch_files(UserStreams& streams, const BatchList& list, RunFailure& refused)
{
    const char* emptied = nullptr;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const Entry& entry = list.at(index);
        for (const FileKey* key : {&entry.input_key, &entry.output_key}) {
            if (key->known && key->name == nullptr) {
                platform::FileFacts facts;
                facts.kind = key->empty ? platform::FileKind::Regular : platform::FileKind::Other;
                facts.has_identity = true;
                facts.identity = key->identity;
                const RunFailure admitted = streams.admit_read(facts);
                const bool input = key == &entry.input_key;
                if (input && admitted.failed() && emptied == nullptr) {
                    emptied = list.input_of(entry);
                    refused = admitted;
                }
            }
        }
    }
    return emptied;
}

// The list could not be made: before its failure is told, the console and
// standard error are kept out of every file the batch names, which a stream
// may have been sent into ("quorvel --files-from L A.TXT >> A.TXT"), and out
// of their outputs.
void silence_if_named_in_batch(UserStreams& streams, const BatchList& list, const BatchRequest& request)
{
    FileName derived;
    CommandLineNames typed = request.names;
    for (const char* name = typed.next(); name != nullptr; name = typed.next()) {
        streams.silence_if_named(name);
        streams.silence_if_named(derive_output_name(name, derived) ? derived.c_str() : nullptr);
    }
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const char* name = list.input_of(list.at(index));
        streams.silence_if_named(name);
        streams.silence_if_named(derive_output_name(name, derived) ? derived.c_str() : nullptr);
    }
}

// One file of the batch.
FileJob job_of(const BatchList& list, const Entry& entry, const BatchRequest& request)
{
    FileJob job{list.input_of(entry), list.output_of(entry), true};
    job.keep_date = request.keep_date;
    job.force = request.force;
    return job;
}

// One file of a decoding batch: each body to its own name.
DecodeJob decode_job_of(const BatchList& list, const Entry& entry, const BatchRequest& request)
{
    DecodeJob job;
    job.input_name = list.input_of(entry);
    job.keep_date = request.keep_date;
    job.force = request.force;
    job.in_batch = true;
    return job;
}

// One file, at the place its output's look in the held folder found.
FileResult convert_at_looked_place(platform::System& system, UserStreams& streams, HeldFolder& held, Entry& entry,
                                   FileJob job)
{
    const char* output = job.output_name;
    std::size_t start = 0;
    platform::OutputPlace place;
    if (!held.holds(output, start) ||
        system.find_output_from(held.folder(), output + start, entry.look, place).failed()) {
        return convert_file(system, streams, job);
    }
    job.found = &place;
    return convert_file(system, streams, job);
}

int convert_entries(platform::System& system, UserStreams& streams, BatchList& list, HeldFolder& held,
                    const BatchRequest& request)
{
    Console& console = streams.console();
    int status = 0;
    // Small files leave their lines held: they go out when the console is
    // full, or when a pace has passed since the last went out.
    ConsolePace pace;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        Entry& entry = list.at(index);
        if (entry.further_body) {
            continue;
        }
        const char* input = list.input_of(entry);
        streams.show_name(input);
        console.show(BatchNameEnd);
        FileResult result;
        if (entry.left_out) {
            console.show(LeftOutText);
            streams.show_name(list.input_of(list.at(entry.output_of)));
        } else if (request.decode && !entry.unmatched) {
            result.failure = decode_file(system, streams, decode_job_of(list, entry, request));
        } else if (entry.unmatched) {
            result.failure = entry.search.failed()
                                 ? at_site(entry.search, FailureSite::OpenInput)
                                 : refusal(dos_error::FileNotFound, FailureSite::OpenInput, Reason::NoMatch);
            streams.tell_failure(result.failure, input);
        } else if (entry.look.kept) {
            result = convert_at_looked_place(system, streams, held, entry, job_of(list, entry, request));
        } else {
            result = convert_file(system, streams, job_of(list, entry, request));
        }
        if (!result.failure.failed()) {
            console.show(AfterProgress);
            tell_if_without_header(streams, result, input);
        } else if (status == 0) {
            status = result.failure.error;
        }
        if (pace.due()) {
            console.write_out();
        }
    }
    return status;
}

}  // namespace

Reallocation reallocate_batch_list = reallocated;

namespace {

void tell_list_failure(UserStreams& streams, const char* told, const ListFailure& failure)
{
    std::array<char, std::numeric_limits<unsigned>::digits10 + 1> digits{};
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), failure.code_page);
    const std::string_view code_page =
        failure.code_page == 0 ? std::string_view()
                               : std::string_view(digits.data(), static_cast<std::size_t>(written.ptr - digits.data()));
    streams.tell_error_line({{told, true},
                             {": ", false},
                             {failure.words, false},
                             {failure.encoding, false},
                             {failure.words_after, false},
                             {code_page, false}});
}

}  // namespace

int convert_each(platform::System& system, UserStreams& streams, const BatchRequest& request)
{
    Console& console = streams.console();
    console.show(BannerText);
    BatchList list;
    bool list_named_none = false;
    const ListFailure failure = make_list(system, streams, list, request, list_named_none);
    if (failure.status != 0) {
        silence_if_named_in_batch(streams, list, request);
        const char* const told = !failure.of_list_file              ? BatchName
                                 : is_standard_stream(request.list) ? StandardInputName
                                                                    : request.list;
        if (failure.read.failed()) {
            streams.tell_failure(failure.read, told);
        } else {
            console.write_out();
            tell_list_failure(streams, told, failure);
        }
        return failure.status;
    }
    HeldFolder held(system);
    look_at_files(system, list, held);
    RunFailure emptied;
    const char* const emptied_input = admit_batch_files(streams, list, emptied);
    console.write_out();
    if (emptied_input != nullptr) {
        streams.tell_failure(emptied, emptied_input);
        return emptied.error;
    }
    // As an empty find is no failure, a list that names no file is none: it
    // is said, and the batch goes on with the other files, if any.
    if (list_named_none) {
        streams.tell_error_line({{is_standard_stream(request.list) ? StandardInputName : request.list, true},
                                 {ListNamesNoFileWords, false}});
    }
    const char* const list_name = request.list == nullptr || is_standard_stream(request.list) ? nullptr : request.list;
    const bool collides = batch_collides(streams, list);
    if (output_replaces_list(streams, list, list_name) || collides) {
        return dos_error::AccessDenied;
    }
    // Standard output is none of the batch's files: Ctrl-C may show what the
    // console holds, between files too.
    const ShownOnInterrupt shown(console);
    return convert_entries(system, streams, list, held, request);
}

}  // namespace quorvel
