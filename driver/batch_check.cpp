#include "driver/batch_check.h"

#include "common/user_words.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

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

// A file known by what a look at it saw, when the look saw its identity.
FileKey key_of_facts(const platform::Outcome& looked, const platform::FileFacts& facts)
{
    if (looked.failed() || !facts.has_identity) {
        return {};
    }
    return {true, facts.identity, nullptr, facts.kind == platform::FileKind::Regular && facts.size == 0};
}

FileKey key_of_file(platform::Files& files, const char* name)
{
    platform::FileFacts facts;
    const platform::Outcome looked = files.stat_name(name, facts);
    return key_of_facts(looked, facts);
}

// The folder an output is made in, by name ("." for a name of no folder), and
// where the output's own entry name begins.
struct OutputFolder {
    const char* name;
    std::size_t length;
    std::size_t start;
};

OutputFolder folder_of_output(const char* output)
{
    const std::size_t start = file_name_start(output, std::strlen(output));
    const bool here = start == 0;
    return {here ? "." : output, here ? 1 : start, start};
}

bool names_folder(const FileName& name, const OutputFolder& folder)
{
    return name.size() == folder.length && std::memcmp(name.c_str(), folder.name, folder.length) == 0;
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
FileKey key_of_output(platform::Files& files, const char* name, LastFolder& folder)
{
    FileKey key = key_of_file(files, name);
    if (key.known) {
        return key;
    }
    const OutputFolder output_folder = folder_of_output(name);
    if (!folder.looked || !names_folder(folder.name, output_folder)) {
        folder.looked = folder.name.assign(output_folder.name, output_folder.length);
        folder.key = folder.looked ? key_of_file(files, folder.name.c_str()) : FileKey{};
    }
    key = folder.key;
    key.name = name + output_folder.start;
    return key;
}

// The output looked at in the held folder: known by its identity when it is
// there, by the folder's and its own name when it is missing.  Anything else
// (another user's link, a link to nothing, a failed look) is known as a look
// following every link knows it, and its conversion looks again.
bool key_in_held_folder(platform::OutputPlaces& places, HeldFolder& held, const char* output, Entry& entry)
{
    std::size_t start = 0;
    if (!held.find_entry(output, start)) {
        return false;
    }
    platform::OutputPlace place;
    const bool found = !places.find_output_from(held.folder(), output + start, entry.look, place).failed();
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

// The end of the run of keys of one file that starts at start.
std::size_t end_of_same_file(const Entry* all, const KeyRef* keys, std::size_t start, std::size_t count)
{
    std::size_t end = start + 1;
    while (end < count && compare_keys(key_of(all, keys[start]), key_of(all, keys[end])) == 0) {
        ++end;
    }
    return end;
}

bool same_name(const char* left, const char* right)
{
    return std::strcmp(left, right) == 0;
}

// The output of one entry would replace a file that is not its own output,
// the input of another entry or the list: told on the entry (told) whose
// output it is, naming that output when its name is not the replaced one's.
void tell_replaced(UserStreams& streams, const char* told, const char* output, const char* replaced,
                   std::string_view what)
{
    const bool spelled_alike = same_name(output, replaced);
    streams.tell_error_line({{told, true},
                             {ItsOutputWords, false},
                             {spelled_alike ? "" : output, true},
                             {spelled_alike ? "" : BeforeReplacedWords, false},
                             {WouldReplaceWords, false},
                             {replaced, true},
                             {what, false}});
}

// Two entries would make one output: the later names the output and the
// earlier input whose output it is.
void tell_shared_output(UserStreams& streams, const BatchList& list, const Entry& earlier, const Entry& later)
{
    const char* output = list.output_of(later);
    const bool spelled_alike = same_name(output, list.output_of(earlier));
    streams.tell_error_line({{list.input_of(later), true},
                             {WouldMakeWords, false},
                             {output, true},
                             {spelled_alike ? "" : SameFileAsWords, false},
                             {spelled_alike ? "" : list.output_of(earlier), true},
                             {OutputOfWords, false},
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
        streams.tell_error(later, NamedTwiceWords);
    } else if (!first.output && !second.output) {
        streams.tell_error_line({{later, true}, {SameFileWords, false}, {earlier, true}});
    } else if (first.output && second.output) {
        tell_shared_output(streams, list, one, other);
    } else if (first.output) {
        tell_replaced(streams, earlier, list.output_of(one), later, AnotherInputWords);
    } else {
        tell_replaced(streams, later, list.output_of(other), earlier, AnotherInputWords);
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
        const std::size_t end = end_of_same_file(all, keys, start, count);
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

// A key belongs to one file only, so it clashes with one earlier key at most.
void note_clash(Entry& entry, bool output, const KeyRef& earlier)
{
    const std::size_t side = output ? 1 : 0;
    entry.clashes[side] = true;
    entry.clashes_with[side] = earlier;
}

void tell_clashes_in_order(UserStreams& streams, const BatchList& list)
{
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const Entry& entry = list.at(index);
        for (const std::size_t side : {std::size_t{0}, std::size_t{1}}) {
            if (entry.clashes[side]) {
                tell_collision(streams, list, entry.clashes_with[side], {index, side == 1});
            }
        }
    }
}

// Every known key of the list, sorted: the count.
std::size_t sorted_keys(const BatchList& list, KeyRef* keys)
{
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
    return count;
}

}  // namespace

bool HeldFolder::find_entry(const char* output, std::size_t& start)
{
    const OutputFolder output_folder = folder_of_output(output);
    start = output_folder.start;
    // Only a "/" ends the folder for the system's own walk: after any other
    // mark the rest of the name is not an entry of that folder.
    if (start != 0 && output[start - 1] != '/') {
        return false;
    }
    if (!tried_) {
        tried_ = true;
        held_ = name_.assign(output_folder.name, output_folder.length) &&
                !system_.find_folder(name_.c_str(), folder_).failed();
        platform::FileFacts facts;
        key_ = held_ ? key_of_facts(system_.stat(folder_.file(), facts), facts) : FileKey{};
    }
    return held_ && names_folder(name_, output_folder);
}

void stat_files(platform::System& system, BatchList& list, HeldFolder& held)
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

// Sorts every key and looks at neighbours: thousands of files cost a sort, not
// a comparison of every pair.  Each later key of a file is told against its
// first, the first named.
bool batch_collides(UserStreams& streams, BatchList& list)
{
    KeyRef* const keys = list.keys();
    const Entry* all = list.all();
    const std::size_t count = leave_out_earlier_outputs(list, keys, sorted_keys(list, keys));
    bool collided = false;
    for (std::size_t start = 0; start < count;) {
        const std::size_t end = end_of_same_file(all, keys, start, count);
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

// The list of names is read whole before the first file, but named by the
// user as what it is: the output that would replace it is told, naming the
// list.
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
            tell_replaced(streams, list.input_of(entry), list.output_of(entry), list_name, TheListWords);
        }
    }
    return replaces;
}

}  // namespace quorvel
