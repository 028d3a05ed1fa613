// What every implementation of the platform layer must do, the same on each
// system: the error numbers of a missing name, what makes two names the same
// file, what a name leads to, reads that come back short, emptying, and the
// helper thread's signal.
#include "platform/platform.h"
#include "platform/threads.h"
#include "support/bytes.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace quorvel::testing {
namespace {

class PlatformContract : public ScratchDirectory {
protected:
    [[nodiscard]] std::string name(const std::string& file) const { return at(file).string(); }

    platform::File open_input(const std::string& file)
    {
        platform::File opened{};
        EXPECT_FALSE(system.open_input(name(file).c_str(), opened).failed()) << file;
        return opened;
    }

    platform::FileFacts facts_of(platform::File file)
    {
        platform::FileFacts facts;
        EXPECT_FALSE(system.stat(file, facts).failed());
        return facts;
    }

    // Where the name leads: the place holds its folder until it goes.
    platform::OutputPlace place_of(const std::string& file)
    {
        platform::OutputPlace place;
        EXPECT_FALSE(system.find_output(name(file).c_str(), place).failed()) << file;
        return place;
    }

    platform::System& system = platform::this_system();
};

TEST_F(PlatformContract, MissingFileIsTwoAndMissingFolderThree)
{
    platform::File unused{};
    EXPECT_EQ(system.open_input(name("missing.txt").c_str(), unused).error, 2);
    EXPECT_EQ(system.open_input(name("no-folder/missing.txt").c_str(), unused).error, 3);
    platform::OutputPlace place;
    EXPECT_EQ(system.find_output(name("no-folder/missing.txt").c_str(), place).error, 3);
}

TEST_F(PlatformContract, IdentityIsTheFileNotTheName)
{
    write_file(at("one"), bytes_of("one"));
    write_file(at("other"), bytes_of("one"));
    fs::create_hard_link(at("one"), at("link"));
    platform::FileFacts one;
    platform::FileFacts link;
    platform::FileFacts other;
    ASSERT_FALSE(system.stat_name(name("one").c_str(), one).failed());
    ASSERT_FALSE(system.stat_name(name("link").c_str(), link).failed());
    ASSERT_FALSE(system.stat_name(name("other").c_str(), other).failed());
    ASSERT_TRUE(one.has_identity && link.has_identity && other.has_identity);
    EXPECT_TRUE(one.identity == link.identity) << "two names of one file";
    EXPECT_FALSE(one.identity == other.identity) << "two files with the same bytes";

    const platform::File opened = open_input("link");
    EXPECT_TRUE(facts_of(opened).identity == one.identity) << "the open file and its name";
    EXPECT_EQ(facts_of(opened).kind, platform::FileKind::Regular);
    EXPECT_FALSE(system.close(opened, platform::Direction::Reading).failed());

    platform::FileFacts none;
    EXPECT_TRUE(system.stat_name(name("missing").c_str(), none).failed());

    // The same index on another volume is another file.
    EXPECT_FALSE((platform::FileIdentity{1, 5} == platform::FileIdentity{2, 5}));
}

TEST_F(PlatformContract, PlaceTellsWhatIsThere)
{
    write_file(at("there"), bytes_of("x"));
    platform::OutputPlace missing = place_of("missing.uue");
    EXPECT_EQ(missing.kind, platform::EntryKind::Missing);
    missing.folder.close();
    platform::OutputPlace there = place_of("there");
    EXPECT_EQ(there.kind, platform::EntryKind::Present);
    EXPECT_EQ(there.facts.kind, platform::FileKind::Regular);
    there.folder.close();
}

TEST_F(PlatformContract, ShortReadIsNotTheEnd)
{
    write_file(at("ten"), bytes_of("0123456789"));
    const platform::File file = open_input("ten");
    Bytes block(4);
    Bytes all;
    std::vector<std::size_t> counts;
    for (;;) {
        std::size_t count = 0;
        ASSERT_FALSE(system.read_some(file, block.data(), block.size(), count).failed());
        counts.push_back(count);
        if (count == 0) {
            break;
        }
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_FALSE(system.close(file, platform::Direction::Reading).failed());
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 4, 2, 0}));
    EXPECT_EQ(hex(all), hex(bytes_of("0123456789")));
}

TEST_F(PlatformContract, OpeningTheOutputKeepsItAndEmptyingKeepsNothing)
{
    write_file(at("in.txt"), bytes_of("input"));
    write_file(at("out"), bytes_of("an older, longer output"));
    const platform::File input = open_input("in.txt");
    platform::OutputPlace place = place_of("out");
    platform::File output{};
    ASSERT_FALSE(system.open_existing(place, platform::Access::Writing, output).failed());
    place.folder.close();
    EXPECT_EQ(fs::file_size(at("out")), 23U) << "opening must not empty it: it may yet turn out to be the input";
    EXPECT_FALSE(system.lock_for_writing(output).failed());
    EXPECT_FALSE(system.truncate(output).failed());
    EXPECT_EQ(fs::file_size(at("out")), 0U);
    const Bytes written = bytes_of("new");
    EXPECT_FALSE(system.write_all(output, written.data(), written.size()).failed());
    EXPECT_FALSE(system.close(output, platform::Direction::Writing).failed());
    EXPECT_FALSE(system.close(input, platform::Direction::Reading).failed());
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of("new")));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of("input")));
}

// A place keeps its own name: a find after it, of another name, does not
// turn it onto that name.
TEST_F(PlatformContract, PlaceKeepsItsEntryAfterAnotherFind)
{
    write_file(at("first"), bytes_of("first"));
    write_file(at("second"), bytes_of("second"));
    platform::OutputPlace first = place_of("first");
    platform::OutputPlace second = place_of("second");
    platform::File output{};
    ASSERT_FALSE(system.open_existing(first, platform::Access::Writing, output).failed());
    const Bytes written = bytes_of("new");
    EXPECT_FALSE(system.write_all(output, written.data(), written.size()).failed());
    EXPECT_FALSE(system.close(output, platform::Direction::Writing).failed());
    first.folder.close();
    second.folder.close();
    EXPECT_EQ(hex(read_file(at("first"))), hex(bytes_of("newst")));
    EXPECT_EQ(hex(read_file(at("second"))), hex(bytes_of("second")));
}

// Emptying after a look at the opened output: a file seen holding bytes is
// emptied, and so is one seen empty that another program has filled since.
TEST_F(PlatformContract, EmptyingAfterALookKeepsNothing)
{
    struct Case {
        const char* file;
        std::string before_the_look;
        std::string after_the_look;
    };
    for (const Case& c : {Case{"held", "an older output", ""}, Case{"filled", "", "filled since the look"}}) {
        write_file(at(c.file), bytes_of(c.before_the_look));
        platform::OutputPlace place = place_of(c.file);
        platform::File output{};
        ASSERT_FALSE(system.open_existing(place, platform::Access::Writing, output).failed()) << c.file;
        place.folder.close();
        EXPECT_EQ(facts_of(output).kind, platform::FileKind::Regular);
        if (!c.after_the_look.empty()) {
            write_file(at(c.file), bytes_of(c.after_the_look));
        }
        EXPECT_FALSE(system.lock_for_writing(output).failed());
        EXPECT_FALSE(system.truncate(output).failed());
        EXPECT_EQ(fs::file_size(at(c.file)), 0U) << c.file;
        EXPECT_FALSE(system.close(output, platform::Direction::Writing).failed());
    }
}

// A name that appears between the look and the exclusive create is not
// written: the caller is told to look again.
TEST_F(PlatformContract, CreatingIsExclusive)
{
    write_file(at("in.txt"), bytes_of("input"));
    const platform::File input = open_input("in.txt");
    platform::OutputPlace place = place_of("late.uue");
    ASSERT_EQ(place.kind, platform::EntryKind::Missing);
    write_file(at("late.uue"), bytes_of("someone else's"));
    platform::File output{};
    const platform::Outcome created = system.create_new(place, facts_of(input), output);
    place.folder.close();
    EXPECT_TRUE(created.failed());
    EXPECT_TRUE(created.name_changed);
    EXPECT_EQ(hex(read_file(at("late.uue"))), hex(bytes_of("someone else's")));
    EXPECT_FALSE(system.close(input, platform::Direction::Reading).failed());
}

TEST_F(PlatformContract, DirectoryIsSeenAsOne)
{
    fs::create_directory(at("folder"));
    platform::FileFacts facts;
    ASSERT_FALSE(system.stat_name(name("folder").c_str(), facts).failed());
    EXPECT_EQ(facts.kind, platform::FileKind::Directory);
}

// The helper waits under the shared lock until the first thread tells it to
// go on.  A signal that is lost costs no byte, only time: each wait then ends
// when its time runs out (a 4 MB conversion took 10 s, the dots stopping).
// So the waits that ended by their time are counted: none may have.
constexpr unsigned LongWait = 10 * 1000;

struct Handshake {
    platform::Threads& threads = platform::this_threads();
    bool waiting = false;
    bool told = false;
    int timed_out = 0;
};

void wait_until_told(void* context)
{
    auto& handshake = *static_cast<Handshake*>(context);
    handshake.threads.lock_shared();
    handshake.waiting = true;
    while (!handshake.told) {
        if (!handshake.threads.wait_shared(LongWait)) {
            ++handshake.timed_out;
        }
    }
    handshake.threads.unlock_shared();
}

// Under the lock, once the helper holds its wait: its lock is given up only
// inside the wait, so the signal cannot come before it.
bool told_once_waiting(Handshake& handshake)
{
    handshake.threads.lock_shared();
    const bool waiting = handshake.waiting;
    if (waiting) {
        handshake.told = true;
        handshake.threads.signal_shared();
    }
    handshake.threads.unlock_shared();
    return waiting;
}

TEST(HelperThread, SignalEndsTheOthersWait)
{
    Handshake handshake;
    platform::HelperStack stack{};
    ASSERT_TRUE(handshake.threads.start_helper(wait_until_told, &handshake, stack));
    while (!told_once_waiting(handshake)) {
        std::this_thread::yield();
    }
    handshake.threads.join_helper();
    EXPECT_EQ(handshake.timed_out, 0) << "the wait ended by its time, not by the signal";
}

// The time of a wait runs out when nobody signals, and the wait says so.
TEST(HelperThread, WaitWithoutSignalEndsByItsTime)
{
    platform::Threads& threads = platform::this_threads();
    threads.lock_shared();
    bool timed_out = false;
    for (int wait = 0; wait < 100 && !timed_out; ++wait) {
        timed_out = !threads.wait_shared(1);
    }
    threads.unlock_shared();
    EXPECT_TRUE(timed_out);
}

}  // namespace
}  // namespace quorvel::testing
