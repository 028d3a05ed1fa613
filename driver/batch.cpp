#include "driver/batch.h"

#include "driver/console_pace.h"
#include "driver/console_texts.h"
#include "driver/file_conversion.h"
#include "driver/output_name.h"
#include "platform/dos_error.h"
#include "platform/threads.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
};

struct Entry {
    const char* input;
    const char* output;
    FileKey input_key;
    FileKey output_key;
    // What the output's look in the batch's folder saw, kept for its
    // conversion, which then does not look again.
    platform::OutputLook look;
    // Named by the pattern, which matched nothing.
    bool unmatched;
};

// A key of the batch: an entry's input, or its output.
struct KeyRef {
    std::uint32_t entry;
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

// All the batch needs, taken at once before the first file: the entries, the
// keys to sort, and the derived names.
class BatchStore {
public:
    BatchStore() = default;
    BatchStore(const BatchStore&) = delete;
    BatchStore& operator=(const BatchStore&) = delete;
    BatchStore(BatchStore&&) = delete;
    BatchStore& operator=(BatchStore&&) = delete;
    ~BatchStore() { std::free(memory_); }

    bool take(std::size_t entries, std::size_t name_bytes)
    {
        const std::size_t size = entries * (sizeof(Entry) + 2 * sizeof(KeyRef)) + name_bytes;
        memory_ = std::malloc(size == 0 ? 1 : size);
        if (memory_ == nullptr) {
            return false;
        }
        entries_ = static_cast<Entry*>(memory_);
        keys_ = reinterpret_cast<KeyRef*>(entries_ + entries);
        names_ = reinterpret_cast<char*>(keys_ + 2 * entries);
        return true;
    }

    Entry* entries_ = nullptr;
    KeyRef* keys_ = nullptr;
    char* names_ = nullptr;

private:
    void* memory_ = nullptr;
};

// The names the user's patterns stand for, counted on a first pass and kept on
// a second: on Windows the program expands them itself.
class Collector final : public platform::System::NameVisitor {
public:
    void visit(const char* name) override
    {
        const std::size_t length = std::strlen(name) + 1;
        if (store_ != nullptr) {
            std::memcpy(store_->names_ + name_bytes, name, length);
            store_->entries_[entries] = {store_->names_ + name_bytes, nullptr, {}, {}, {}, false};
        }
        ++entries;
        name_bytes += length;
    }
    void unmatched(const char* pattern)
    {
        if (store_ != nullptr) {
            store_->entries_[entries] = {pattern, nullptr, {}, {}, {}, true};
        }
        ++entries;
    }
    void keep_in(BatchStore& store)
    {
        store_ = &store;
        entries = 0;
        name_bytes = 0;
    }

    std::size_t entries = 0;
    std::size_t name_bytes = 0;

private:
    BatchStore* store_ = nullptr;
};

void collect(platform::System& system, Collector& collector, int count, const char* const* patterns, Entry* entries)
{
    for (int index = 0; index < count; ++index) {
        const std::size_t first = collector.entries;
        (void)system.expand(patterns[index], collector);
        if (collector.entries == first) {
            collector.unmatched(patterns[index]);
        } else if (entries != nullptr) {
            std::sort(entries + first, entries + collector.entries,
                      [](const Entry& left, const Entry& right) { return compare_names(left.input, right.input) < 0; });
        }
    }
}

FileKey key_of_file(platform::System& system, const char* name)
{
    platform::FileFacts facts;
    if (system.look_at_name(name, facts).failed() || !facts.has_identity) {
        return {};
    }
    return {true, facts.identity, nullptr};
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
bool key_in_held_folder(platform::System& system, HeldFolder& held, Entry& entry)
{
    std::size_t start = 0;
    if (!held.holds(entry.output, start)) {
        return false;
    }
    platform::OutputPlace place;
    const bool found = !system.find_output_from(held.folder(), entry.output + start, entry.look, place).failed();
    system.leave(place);
    if (found && place.kind == platform::EntryKind::Present && place.facts.has_identity) {
        entry.output_key = {true, place.facts.identity, nullptr};
        return true;
    }
    if (found && place.kind == platform::EntryKind::Missing) {
        entry.output_key = held.key();
        entry.output_key.name = entry.output + start;
        return true;
    }
    entry.look.kept = false;
    return false;
}

// Derives every output name into the store, after the inputs' names.
bool derive_outputs(BatchStore& store, std::size_t entries, std::size_t used)
{
    FileName derived;
    for (std::size_t index = 0; index < entries; ++index) {
        Entry& entry = store.entries_[index];
        if (entry.unmatched) {
            continue;
        }
        if (!derive_output_name(entry.input, derived)) {
            return false;
        }
        entry.output = store.names_ + used;
        std::memcpy(store.names_ + used, derived.c_str(), derived.size() + 1);
        used += derived.size() + 1;
    }
    return true;
}

const FileKey& key_of(const Entry* entries, const KeyRef& ref)
{
    return ref.output ? entries[ref.entry].output_key : entries[ref.entry].input_key;
}

// Words naming another file, in fixed storage.
std::array<char, platform::LongestName + 64> collision_words;

std::string_view words_with(std::string_view before, const char* name, std::string_view after)
{
    std::size_t used = 0;
    for (const std::string_view part : {before, std::string_view(name), after}) {
        const std::size_t count = std::min(part.size(), collision_words.size() - used);
        std::memcpy(collision_words.data() + used, part.data(), count);
        used += count;
    }
    return {collision_words.data(), used};
}

// Two keys of one file, from two entries (an entry's own input and output are
// refused when the file comes, as in a single run): the later entry is told.
void tell_collision(UserStreams& streams, const Entry* all, KeyRef first, KeyRef second)
{
    if (second.entry < first.entry) {
        std::swap(first, second);
    }
    const char* earlier = all[first.entry].input;
    const char* later = all[second.entry].input;
    if (!first.output && !second.output) {
        streams.tell_error(later, "is named twice");
    } else if (first.output && second.output) {
        streams.tell_error(later, words_with("would make the same output as ", earlier, ""));
    } else if (first.output) {
        streams.tell_error(earlier, words_with("its output would replace ", later, ", another input"));
    } else {
        streams.tell_error(later, words_with("its output would replace ", earlier, ", another input"));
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

// Sorts every key and looks at neighbours: thousands of files cost a sort, not
// a comparison of every pair.
bool batch_collides(UserStreams& streams, const BatchStore& store, std::size_t entries)
{
    std::size_t count = 0;
    for (std::uint32_t index = 0; index < entries; ++index) {
        for (const bool output : {false, true}) {
            if (key_of(store.entries_, {index, output}).known) {
                store.keys_[count++] = {index, output};
            }
        }
    }
    const Entry* all = store.entries_;
    std::sort(store.keys_, store.keys_ + count, [all](const KeyRef& left, const KeyRef& right) {
        return compare_keys(key_of(all, left), key_of(all, right)) < 0;
    });
    bool collided = false;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && compare_keys(key_of(all, store.keys_[start]), key_of(all, store.keys_[end])) == 0) {
            ++end;
        }
        for (std::size_t other = start + 1; other < end; ++other) {
            const KeyRef& first = store.keys_[start];
            const KeyRef& second = store.keys_[other];
            if (first.entry != second.entry && !named_twice_told(all, first, second)) {
                collided = true;
                tell_collision(streams, all, first, second);
            }
        }
        start = end;
    }
    return collided;
}

// Standard output or error sent into any file of the batch would change it
// while, or after, it is converted.
void silence_streams_in_batch(UserStreams& streams, const BatchStore& store, std::size_t entries)
{
    for (std::size_t index = 0; index < entries; ++index) {
        for (const FileKey* key : {&store.entries_[index].input_key, &store.entries_[index].output_key}) {
            if (key->known && key->name == nullptr) {
                platform::FileFacts facts;
                facts.has_identity = true;
                facts.identity = key->identity;
                streams.silence_if_one_of(facts);
            }
        }
    }
}

// One file, at the place its output's look in the held folder found.
RunFailure convert_at_looked_place(platform::System& system, UserStreams& streams, HeldFolder& held, Entry& entry)
{
    std::size_t start = 0;
    platform::OutputPlace place;
    if (!held.holds(entry.output, start) ||
        system.find_output_from(held.folder(), entry.output + start, entry.look, place).failed()) {
        return convert_file(system, streams, {entry.input, entry.output, true});
    }
    return convert_file(system, streams, {entry.input, entry.output, true, &place});
}

int convert_entries(platform::System& system, UserStreams& streams, const BatchStore& store, std::size_t entries,
                    HeldFolder& held)
{
    Console& console = streams.console();
    int status = 0;
    // Small files leave their lines held: they go out when the console is
    // full, or when a pace has passed since the last went out.
    ConsolePace pace;
    for (std::size_t index = 0; index < entries; ++index) {
        Entry& entry = store.entries_[index];
        console.show(entry.input);
        console.show(BatchNameEnd);
        RunFailure failure;
        if (entry.unmatched) {
            failure = refusal(dos_error::FileNotFound, FailureSite::OpenInput, Reason::NoMatch);
            streams.tell_failure(failure, entry.input);
        } else if (entry.look.kept) {
            failure = convert_at_looked_place(system, streams, held, entry);
        } else {
            failure = convert_file(system, streams, {entry.input, entry.output, true});
        }
        if (!failure.failed()) {
            console.show(AfterProgress);
        } else if (status == 0) {
            status = failure.error;
        }
        if (pace.due()) {
            console.write_out();
        }
    }
    return status;
}

}  // namespace

int convert_each(platform::System& system, UserStreams& streams, int count, const char* const* names)
{
    Console& console = streams.console();
    console.show(BannerText);
    Collector collector;
    collect(system, collector, count, names, nullptr);
    BatchStore store;
    const std::size_t output_bytes = collector.name_bytes + collector.entries * sizeof OutputExtension;
    if (!store.take(collector.entries, collector.name_bytes + output_bytes)) {
        console.write_out();
        streams.tell_error(BatchName, "not enough memory for the list of files");
        return dos_error::NotEnoughMemory;
    }
    const std::size_t entries = collector.entries;
    collector.keep_in(store);
    collect(system, collector, count, names, store.entries_);
    if (!derive_outputs(store, entries, collector.name_bytes)) {
        console.write_out();
        streams.tell_error(BatchName, "a name is too long");
        return dos_error::PathNotFound;
    }
    HeldFolder held(system);
    LastFolder folder;
    for (std::size_t index = 0; index < entries; ++index) {
        Entry& entry = store.entries_[index];
        if (!entry.unmatched) {
            entry.input_key = key_of_file(system, entry.input);
            if (!key_in_held_folder(system, held, entry)) {
                entry.output_key = key_of_output(system, entry.output, folder);
            }
        }
    }
    silence_streams_in_batch(streams, store, entries);
    console.write_out();
    if (batch_collides(streams, store, entries)) {
        return dos_error::AccessDenied;
    }
    // Standard output is none of the batch's files: Ctrl-C may show what the
    // console holds, between files too.
    const ShownOnInterrupt shown(console);
    return convert_entries(system, streams, store, entries, held);
}

}  // namespace quorvel
