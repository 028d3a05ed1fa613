/*
 * Keeps a file system in memory and answers the program's platform calls from it. A name leads to
 * a file's key, the key to its bytes and facts, and an open handle to a key with a position, so
 * links share one file and a removed name leaves its open handles working. Most calls pass through
 * faked, which takes the lock, counts the call and lets a planned failure replace the work.
 * Helpers such as planned, facts_of, opened and place_at expect the lock to be held already.
 * Misuse by the code under test stops the process through double_misused.
 */
#include "support/fake_system.h"

#include <algorithm>
#include <cstring>

namespace quorvel::testing {

namespace {

// The first three are Windows error numbers and the next three errno values; a failure built below
// gives them in that order, as in AccessDenied with ExistsCode.
constexpr int NoSuchFile = 2;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int NoSuchEntryCode = 2;
constexpr int ExistsCode = 17;
constexpr int BadDescriptorCode = 9;
// Everything sits on one volume, so two identities differ only by their index.
constexpr std::uint64_t FakeVolume = 7;

}  // namespace

void FakeSystem::add_file(const std::string& name, const Bytes& bytes)
{
    const std::lock_guard<std::mutex> held(lock_);
    add_file_held(name, bytes);
}

// Needs the lock held: create_new calls it from inside faked, where add_file would lock the same
// mutex twice. Each call draws a fresh index, so a file added again under its old name has a new
// identity.
void FakeSystem::add_file_held(const std::string& name, const Bytes& bytes)
{
    files_[name] = {bytes, platform::FileKind::Regular, next_index_++, std::nullopt};
    names_[name] = name;
}

// Copies the key, not the name, so links never form a chain: with b linked to a, linking c to b
// stores a for c. The existing name must be known, or at() throws.
void FakeSystem::add_link(const std::string& name, const std::string& existing)
{
    const std::lock_guard<std::mutex> held(lock_);
    names_[name] = names_.at(existing);
}

// Changes only the size that facts_of reports; reads still deliver the bytes really stored, so a
// test can make the two disagree.
void FakeSystem::tell_size(const std::string& name, std::uint64_t size)
{
    const std::lock_guard<std::mutex> held(lock_);
    files_.at(names_.at(name)).size_told = size;
}

void FakeSystem::set_time(const std::string& name, const platform::FileTime& time)
{
    const std::lock_guard<std::mutex> held(lock_);
    files_.at(names_.at(name)).modified = time;
}

void FakeSystem::set_owner(const std::string& name, std::uint32_t owner)
{
    const std::lock_guard<std::mutex> held(lock_);
    files_.at(names_.at(name)).owner = owner;
}

platform::FileTime FakeSystem::time_of(const std::string& name) const
{
    const std::lock_guard<std::mutex> held(lock_);
    return files_.at(names_.at(name)).modified;
}

// Empty once the name is gone, even though remove_new leaves the bytes themselves in files_.
std::optional<Bytes> FakeSystem::file(const std::string& name) const
{
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = names_.find(name);
    if (found == names_.end()) {
        return std::nullopt;
    }
    return files_.at(found->second).bytes;
}

int FakeSystem::calls_of(FakeCall call) const
{
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

// Expects the lock to be held. The call is counted before the failures are searched, so counting
// starts at one: a failure with which equal to 2 hits the second call of its kind, and the failed
// call counts too.
platform::Outcome FakeSystem::planned(FakeCall call)
{
    const int which = ++calls_[call];
    if (std::this_thread::get_id() != first_thread_) {
        ++calls_elsewhere_;
    }
    // Reads the watched console's record without any lock of the console's own, so a watched
    // console must write on the same thread as these calls.
    if (console_to_watch != nullptr) {
        console_at_call[call].push_back(console_to_watch->output().written.size());
    }
    // The first match in the list decides if two entries name the same call and number.
    for (const PlannedFailure& failure : failures) {
        if (failure.call == call && failure.which == which) {
            return failure.outcome;
        }
    }
    return platform::Succeeded;
}

// What every faked call but the close begins with: the double's lock, the
// call counted and noted, and its planned failure, if any, in place of done.
template <class Done>
platform::Outcome FakeSystem::faked(FakeCall call, Done done)
{
    // Held until done returns, so done must use only helpers that do not lock; the mutex is not
    // recursive.
    const std::lock_guard<std::mutex> held(lock_);
    const platform::Outcome outcome = planned(call);
    // A planned failure returns before done runs, so it leaves the files, handles and output
    // arguments as they were.
    if (outcome.failed()) {
        return outcome;
    }
    return done();
}

// The index comes from the file rather than the name, so two links to one file report the same
// identity, which is how a caller can tell they are the same. The size told by the test, if any,
// wins over the real count.
platform::FileFacts FakeSystem::facts_of(const std::string& name) const
{
    const FakeFile& found = files_.at(names_.at(name));
    platform::FileFacts facts;
    facts.kind = found.kind;
    facts.has_identity = true;
    facts.identity = {FakeVolume, found.index};
    facts.size = found.size_told.value_or(found.bytes.size());
    facts.modified = found.modified;
    facts.has_owner = found.owner.has_value();
    facts.owner = found.owner.value_or(0);
    return facts;
}

// Every open gets its own position, starting at zero. Handles come from the counter that
// find_folder also draws on, so a file and a folder never share one.
platform::File FakeSystem::opened(const std::string& name, bool writing)
{
    const std::intptr_t handle = next_handle_++;
    // Keeps the key the name leads to now; removing or relinking the name later does not disturb
    // this handle.
    open_[handle] = {names_.at(name), 0, writing};
    return platform::File{handle};
}

// Does not go through faked, so stream writes are neither counted nor open to planned failures.
// Standard error always accepts its bytes, while standard output fails for as long as
// standard_output_fails is set, and then keeps nothing.
platform::Outcome FakeSystem::write_stream(platform::Stream stream, const unsigned char* bytes, std::size_t count)
{
    const std::lock_guard<std::mutex> held(lock_);
    if (stream == platform::Stream::Error) {
        standard_error.insert(standard_error.end(), bytes, bytes + count);
        return platform::Succeeded;
    }
    if (standard_output_fails.failed()) {
        return standard_output_fails;
    }
    standard_output.insert(standard_output.end(), bytes, bytes + count);
    // Pairs the total size after this write with a copy of the call counts, so a test can tell
    // which calls came before it.
    output_writes.push_back({standard_output.size(), calls_});
    // Models output redirected to a file: the bytes also go to that file's end, whatever the
    // position of any handle open on it.
    if (!standard_output_file.empty() && names_.count(standard_output_file) != 0) {
        Bytes& file = files_.at(names_.at(standard_output_file)).bytes;
        file.insert(file.end(), bytes, bytes + count);
    }
    return platform::Succeeded;
}

// Facts exist only for standard output redirected to a known file; otherwise the caller's facts
// stay untouched.
bool FakeSystem::stat_stream(platform::Stream stream, platform::FileFacts& facts)
{
    const std::lock_guard<std::mutex> held(lock_);
    if (stream != platform::Stream::Output || standard_output_file.empty() || names_.count(standard_output_file) == 0) {
        return false;
    }
    facts = facts_of(standard_output_file);
    return true;
}

platform::Outcome FakeSystem::open_input(const char* name, platform::File& file)
{
    return faked(FakeCall::OpenInput, [&]() -> platform::Outcome {
        if (names_.count(name) == 0) {
            return {NoSuchFile, NoSuchEntryCode, false};
        }
        const auto rewritten = bytes_from_second_open.find(name);
        // The increment stands first so that each successful open counts, whether or not new bytes
        // are planned. Opens are counted by the name asked for, so opening a file once through
        // each of two links is not a second open.
        if (++input_opens_[name] == 2 && rewritten != bytes_from_second_open.end()) {
            files_.at(names_.at(name)).bytes = rewritten->second;
        }
        file = opened(name, false);
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::stat(platform::File file, platform::FileFacts& facts)
{
    return faked(FakeCall::Stat, [&]() -> platform::Outcome {
        // Folder handles are looked up first because they live in a map of their own and would
        // otherwise look like files that are not open.
        const auto folder = folders_.find(file.handle);
        if (folder != folders_.end()) {
            facts = {};
            facts.kind = platform::FileKind::Directory;
            facts.has_identity = true;
            facts.identity = {FakeVolume, folder_indexes_.at(folder->second)};
            return platform::Succeeded;
        }
        const auto found = open_.find(file.handle);
        if (found == open_.end()) {
            double_misused("looked at a file that is not open");
        }
        facts = facts_of(found->second.name);
        // Applied here and not in stat_name, so a file can look regular by name and turn out to be
        // another kind once open. The search is by key, so a link's own name does not match.
        const auto planted = kind_once_opened.find(found->second.name);
        if (planted != kind_once_opened.end()) {
            facts.kind = planted->second;
        }
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::stat_name(const char* name, platform::FileFacts& facts)
{
    return faked(FakeCall::StatName, [&]() -> platform::Outcome {
        if (names_.count(name) == 0) {
            return {NoSuchFile, NoSuchEntryCode, false};
        }
        facts = facts_of(name);
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::find_output(const char* name, platform::OutputPlace& place)
{
    return faked(FakeCall::FindOutput, [&]() -> platform::Outcome {
        place_at(name, place);
        return platform::Succeeded;
    });
}

void FakeSystem::place_at(const std::string& name, platform::OutputPlace& place)
{
    // One byte must remain for the closing zero, which the copy below includes: an entry of 10
    // bytes holds a name of at most 9.
    if (name.size() >= place.entry.size()) {
        double_misused("a name longer than a place holds");
    }
    std::memcpy(place.entry.data(), name.c_str(), name.size() + 1);
    place.kind = names_.count(name) != 0 ? platform::EntryKind::Present : platform::EntryKind::Missing;
    // For a missing name the facts are left as the caller had them, so the kind must be checked
    // before they are read.
    if (place.kind == platform::EntryKind::Present) {
        place.facts = facts_of(name);
        place.folder_facts = folder_facts;
    }
}

platform::Outcome FakeSystem::find_folder(const char* name, platform::Folder& folder)
{
    platform::File held{};
    const platform::Outcome outcome = faked(FakeCall::FindFolder, [&]() -> platform::Outcome {
        // The prefix is later put before a name as it stands, with no separator added: "out/" and
        // "a" give "out/a", while "." becomes nothing so that "a" stays "a", the name the file was
        // added under.
        const std::string prefix = std::strcmp(name, ".") == 0 ? "" : name;
        // The index is drawn once for each prefix, so finding the same folder again reports the
        // same identity.
        if (folder_indexes_.count(prefix) == 0) {
            folder_indexes_[prefix] = next_index_++;
        }
        held = platform::File{next_handle_++};
        folders_[held.handle] = prefix;
        return platform::Succeeded;
    });
    // Out of the double's lock: a folder held before is closed by this.
    if (!outcome.failed()) {
        folder = platform::Folder(held, *this);
    }
    return outcome;
}

void FakeSystem::close_folder(platform::File folder)
{
    const std::lock_guard<std::mutex> held(lock_);
    if (folders_.erase(folder.handle) == 0) {
        double_misused("left a folder that is not held");
    }
}

platform::Outcome FakeSystem::find_output_from(const platform::Folder& folder, const char* name,
                                               platform::OutputLook& look, platform::OutputPlace& place)
{
    std::string whole;
    {
        // This lock ends with the block because faked below takes the same mutex itself.
        const std::lock_guard<std::mutex> held(lock_);
        const auto found = folders_.find(folder.file().handle);
        if (found == folders_.end()) {
            double_misused("found an output from a folder that is not held");
        }
        whole = found->second + name;
        // A repeated look is answered from the first one, without counting as a FindOutput call or
        // meeting a planned failure.
        if (look.kept) {
            // What was seen stands, whatever is there now, as on a real system.
            place_at(whole, place);
            // Overwrites what place_at has just found: a file created since a look that saw
            // nothing is still reported as missing.
            place.kind = look.kind;
            place.facts = look.facts;
            return platform::Succeeded;
        }
    }
    return faked(FakeCall::FindOutput, [&]() -> platform::Outcome {
        place_at(whole, place);
        // Stored only when the call succeeds, so after a planned failure the next look searches
        // afresh.
        look = {true, place.kind, place.facts};
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::open_existing(const platform::OutputPlace& place, platform::Access /*access*/,
                                            platform::File& file)
{
    return faked(FakeCall::OpenExisting, [&]() -> platform::Outcome {
        if (names_.count(place.entry.data()) == 0) {
            return {NoSuchFile, NoSuchEntryCode, true};
        }
        file = opened(place.entry.data(), true);
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::create_new(const platform::OutputPlace& place, const platform::FileFacts& /*model*/,
                                         platform::File& file)
{
    return faked(FakeCall::CreateNew, [&]() -> platform::Outcome {
        // Any existing name refuses the creation, a link included, so this call cannot replace a
        // file's bytes.
        if (names_.count(place.entry.data()) != 0) {
            return {AccessDenied, ExistsCode, true};
        }
        add_file_held(place.entry.data(), {});
        file = opened(place.entry.data(), true);
        return platform::Succeeded;
    });
}

// Records the request without removing anything. Only one file may be marked at a time, and it
// must still be open; keep_on_interrupt has to lift the mark before another is set.
void FakeSystem::remove_on_interrupt(const platform::OutputPlace& /*place*/, platform::File file)
{
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = open_.find(file.handle);
    if (found == open_.end() || doomed_.has_value()) {
        double_misused("an interrupt would remove a file that is not open, or two files");
    }
    doomed_ = file.handle;
    doomed_name_ = found->second.name;
    on_interrupt.push_back("remove " + doomed_name_);
}

void FakeSystem::keep_on_interrupt()
{
    const std::lock_guard<std::mutex> held(lock_);
    if (!doomed_.has_value()) {
        double_misused("an interrupt would keep a file it was not asked to remove");
    }
    // Whether the handle is still open tells if the mark was lifted before or after the close, and
    // the note says which. The name comes from doomed_name_, since a closed handle no longer leads
    // to one.
    const auto found = open_.find(*doomed_);
    doomed_.reset();
    on_interrupt.push_back("keep " + doomed_name_ + (found == open_.end() ? " after its close" : " while open"));
}

// The handle must still be open, as its key is what the name is checked against. If the name is
// gone or now leads to another file, nothing is removed and the call fails. On success only the
// name goes.
platform::Outcome FakeSystem::remove_new(const platform::OutputPlace& place, platform::File file)
{
    return faked(FakeCall::RemoveNew, [&]() -> platform::Outcome {
        const std::string& open_name = open_.at(file.handle).name;
        const auto found = names_.find(place.entry.data());
        if (found == names_.end() || found->second != open_name) {
            return {0, 0, true};
        }
        names_.erase(found);
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::lock_for_writing(platform::File /*file*/)
{
    return faked(FakeCall::LockForWriting, []() -> platform::Outcome { return platform::Succeeded; });
}

// Nothing is returned, so a failure planned for this call is counted but has no effect.
void FakeSystem::unlock(platform::File /*file*/)
{
    (void)faked(FakeCall::Unlock, []() -> platform::Outcome { return platform::Succeeded; });
}

platform::Outcome FakeSystem::lock_for_reading(platform::File /*file*/)
{
    return faked(FakeCall::LockForReading, []() -> platform::Outcome { return platform::Succeeded; });
}

// Empties the file but leaves every handle's position where it was.
platform::Outcome FakeSystem::truncate(platform::File file)
{
    return faked(FakeCall::Truncate, [&]() -> platform::Outcome {
        files_.at(open_.at(file.handle).name).bytes.clear();
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::read_at(platform::File file, std::uint64_t offset, unsigned char* into,
                                      std::size_t capacity, std::size_t& delivered)
{
    return faked(FakeCall::ReadAt, [&]() -> platform::Outcome {
        const Bytes& bytes = files_.at(open_.at(file.handle).name).bytes;
        // An offset at or past the end becomes the end and delivers nothing. Otherwise the rest of
        // the file limits the read: 10 bytes stored, offset 8 and capacity 4 deliver 2. The
        // handle's own position plays no part.
        const std::size_t from = offset < bytes.size() ? static_cast<std::size_t>(offset) : bytes.size();
        delivered = std::min(capacity, bytes.size() - from);
        if (delivered > 0) {
            std::memcpy(into, bytes.data() + from, delivered);
        }
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::read_some(platform::File file, unsigned char* into, std::size_t capacity,
                                        std::size_t& delivered)
{
    return faked(FakeCall::Read, [&]() -> platform::Outcome {
        OpenFile& open = open_.at(file.handle);
        const Bytes& bytes = files_.at(open.name).bytes;
        delivered = std::min(capacity, bytes.size() - open.position);
        if (delivered > 0) {
            std::memcpy(into, bytes.data() + open.position, delivered);
        }
        // Moves on by what was delivered, so the next read continues there and one at the end
        // delivers zero, which still counts as a success.
        open.position += delivered;
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::write_all(platform::File file, const unsigned char* bytes, std::size_t count)
{
    // Sleeps before the lock is taken; holding it would stall the other thread's calls too, and a
    // slow write could not overlap with reading.
    if (write_pause.count() > 0) {
        std::this_thread::sleep_for(write_pause);
    }
    return faked(FakeCall::Write, [&]() -> platform::Outcome {
        OpenFile& open = open_.at(file.handle);
        if (!open.writing) {
            double_misused("wrote to a file opened for reading");
        }
        Bytes& stored = files_.at(open.name).bytes;
        // Grows the file but never shortens it: with 5 bytes stored, writing 4 at position 3 makes
        // 7, while writing 2 at position 0 keeps all 5.
        stored.resize(std::max(stored.size(), open.position + count));
        std::memcpy(stored.data() + open.position, bytes, count);
        open.position += count;
        // Each write resets the time, so one given through set_modified lasts only if it is set
        // after the last write.
        files_.at(open.name).modified = WriteTime;
        return platform::Succeeded;
    });
}

// Takes the lock and calls planned directly, because faked would skip the erase when a failure is
// planned. An unknown handle, such as one closed twice, gets a failure and is not counted. The
// direction only selects which count and planned failure apply.
platform::Outcome FakeSystem::close(platform::File file, platform::Direction direction)
{
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = open_.find(file.handle);
    if (found == open_.end()) {
        return {InvalidHandle, 0, false};
    }
    // Closed even when the close fails, as on every system.
    open_.erase(found);
    return planned(direction == platform::Direction::Reading ? FakeCall::CloseInput : FakeCall::CloseOutput);
}

int FakeSystem::expansions_of(const std::string& pattern) const
{
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = expansions_.find(pattern);
    return found == expansions_.end() ? 0 : found->second;
}

// Fails as a closed descriptor would when no file stands behind the stream. The new handle is
// writable only for output.
platform::Outcome FakeSystem::duplicate_standard(platform::Direction direction, platform::File& file)
{
    return faked(FakeCall::DuplicateStandard, [&]() -> platform::Outcome {
        const bool reading = direction == platform::Direction::Reading;
        const std::string& name = reading ? standard_input_file : standard_output_file;
        if (name.empty() || names_.count(name) == 0) {
            return {InvalidHandle, BadDescriptorCode, false};
        }
        file = opened(name, !reading);
        if (!reading) {
            // Where the shell's ">>" left it: at the end.
            open_.at(file.handle).position = files_.at(names_.at(name)).bytes.size();
        }
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::set_modified(platform::File file, const platform::FileTime& time)
{
    return faked(FakeCall::SetModified, [&]() -> platform::Outcome {
        files_.at(open_.at(file.handle).name).modified = time;
        return platform::Succeeded;
    });
}

platform::Outcome FakeSystem::expand(const char* pattern, NameVisitor& visit)
{
    // The pattern itself is the answer when no matches are listed for it, as for a plain name. The
    // list is copied so that the loop below needs nothing the lock guards.
    std::vector<std::string> found = {pattern};
    {
        const std::lock_guard<std::mutex> held(lock_);
        const auto which = static_cast<std::size_t>(expansions_[pattern]++);
        const auto listed = matches.find(pattern);
        if (listed != matches.end() && !listed->second.empty()) {
            // Each expansion takes the next list and the last one then repeats: with two lists,
            // the first three calls get lists 0, 1 and 1.
            found = listed->second[std::min(which, listed->second.size() - 1)];
        }
    }
    // Unlocked: the visitor is the caller's, and may call the double again.
    for (const std::string& name : found) {
        visit.visit(name.c_str());
    }
    return platform::Succeeded;
}

// Treats each byte as the character of the same number, whatever the code page. Returning the
// capacity means failure, which cannot be confused with success because a converted text is always
// shorter than that.
std::size_t FakeSystem::utf8_from_code_page(unsigned /*code_page*/, const char* bytes, std::size_t count, char* text,
                                            std::size_t capacity)
{
    constexpr unsigned char FirstOfTwoBytes = 0x80;
    std::size_t written = 0;
    for (std::size_t at = 0; at < count; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // Asks for room for two bytes and the closing zero even when one byte would do, so the
        // text ends at least one byte earlier than it strictly must.
        if (byte == NotText || written + 3 > capacity) {
            return capacity;
        }
        if (byte < FirstOfTwoBytes) {
            text[written++] = static_cast<char>(byte);
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes
            // 0xC3 0xA9.
            text[written++] = static_cast<char>(0xC0 | (byte >> 6));
            text[written++] = static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    text[written] = '\0';
    return written;
}

void FakeSystem::describe_error(int system_code, char* text, std::size_t capacity)
{
    const std::string words = "system error " + std::to_string(system_code);
    std::strncpy(text, words.c_str(), capacity - 1);
    // strncpy adds no zero when the words fill the space, so the last byte is set by hand. The
    // capacity must be at least 1.
    text[capacity - 1] = '\0';
}

}  // namespace quorvel::testing
