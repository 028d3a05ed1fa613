// quorvel --each in-process against the stand-in for the system: the list of
// files taken in one search of each pattern, whatever a later search would
// find, and a list that cannot grow refused before any file is touched.
#include "driver/batch.h"
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

using Names = std::vector<std::string>;

// report-01.txt to report-40.txt, in their order or scrambled.
Names forty_reports(bool scrambled)
{
    constexpr int Count = 40;
    constexpr int Stride = 17;
    Names names;
    for (int index = 0; index < Count; ++index) {
        const int number = (scrambled ? index * Stride % Count : index) + 1;
        char name[sizeof "report-00.txt"];
        (void)std::snprintf(name, sizeof name, "report-%02d.txt", number);
        names.emplace_back(name);
    }
    return names;
}

Names forty_in_order()
{
    return forty_reports(false);
}

Names forty_scrambled()
{
    return forty_reports(true);
}

std::string uue_of(const std::string& name)
{
    return name.substr(0, name.find('.')) + ".uue";
}

std::string told(const FakeSystem& system)
{
    return std::string(system.standard_error.begin(), system.standard_error.end());
}

// The batch "--each *.txt *.none plain.txt", where "*.txt" finds one list of
// names at its first search and another at the next, as a folder that gains or
// loses files meanwhile does, and "*.none" finds nothing.
struct SearchCase {
    const char* name;
    std::vector<Names> searches;
    // What "*.txt" must have stood for, in the order shown.
    Names converted;
};

class PatternSearchedOnce : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PatternSearchedOnce, GivesTheBatchItsFirstList)
{
    const SearchCase& c = GetParam();
    FakeSystem system;
    Names everything = {"plain.txt"};
    for (const Names& search : c.searches) {
        everything.insert(everything.end(), search.begin(), search.end());
    }
    for (const std::string& name : everything) {
        system.add_file(name, bytes_of("begin line\r"));
    }
    system.matches["*.txt"] = c.searches;
    system.matches["*.none"] = {{}};

    const RunOfFake result = run_against(system, {"--each", "*.txt", "*.none", "plain.txt"});

    std::string console = Banner;
    for (const std::string& name : c.converted) {
        console += name + ": \r\n";
    }
    console += "*.none: " + failure_report("002", "0001:0001") + "plain.txt: \r\n";
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(result.console), hex(bytes_of(console)));
    EXPECT_EQ(told(system), "quorvel: *.none: no file matches\n");
    EXPECT_EQ(system.expansions_of("*.txt"), 1) << "the pattern was searched again";
    for (const std::string& name : everything) {
        EXPECT_EQ(hex(*system.file(name)), hex(bytes_of("begin line\r"))) << name << " changed";
    }
    Names made = c.converted;
    made.emplace_back("plain.txt");
    for (const std::string& name : made) {
        const auto output = system.file(uue_of(name));
        ASSERT_TRUE(output.has_value()) << uue_of(name) << " was not made";
        EXPECT_EQ(hex(*output), hex(bytes_of("begin line\r\n"))) << uue_of(name);
    }
    for (const std::string& name : everything) {
        const bool kept = std::find(made.begin(), made.end(), name) != made.end();
        EXPECT_EQ(system.file(uue_of(name)).has_value(), kept) << uue_of(name);
    }
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternSearchedOnce,
    ::testing::Values(SearchCase{"MoreTheSecondTime", {{"report-07.txt"}, forty_scrambled()}, {"report-07.txt"}},
                      SearchCase{"FewerTheSecondTime", {forty_scrambled(), {"report-07.txt"}}, forty_in_order()},
                      SearchCase{"SameEachTime", {forty_scrambled()}, forty_in_order()},
                      SearchCase{"NothingTheSecondTime", {forty_scrambled(), {}}, forty_in_order()}),
    CaseName());

// The list's blocks, made and grown through a count that fails the which-th
// (0: none).
class CountedReallocation final : public Reallocation {
public:
    explicit CountedReallocation(int which) : failing_(which) {}

    void* reallocate(void* block, std::size_t bytes) override
    {
        ++made_;
        return made_ == failing_ ? nullptr : std::realloc(block, bytes);
    }

    [[nodiscard]] int made() const { return made_; }

private:
    int failing_;
    int made_ = 0;
};

// The settings of a run whose list grows through the count.
RunSettings counted_by(CountedReallocation& counted)
{
    RunSettings settings = settings_for(Threads::One);
    settings.reallocate_batch_list = &counted;
    return settings;
}

// "--each *.txt *.none plain.txt" with forty matches, long names among them:
// the list grows on the way.
RunOfFake run_forty_and_two(FakeSystem& system, const RunSettings& settings)
{
    const std::string long_name = std::string(200, 'p') + ".txt";
    Names matches = forty_scrambled();
    matches.emplace_back("plain.txt");
    for (const std::string& name : matches) {
        system.add_file(name, bytes_of("begin line\r"));
    }
    system.add_file(long_name, bytes_of("begin line\r"));
    system.matches["*.txt"] = {matches};
    system.matches["*.none"] = {{}};
    return run_against(system, {"--each", "*.txt", "*.none", long_name.c_str()}, settings);
}

// Whichever of the list's blocks cannot be made or grown: status 8, told on
// standard error, and no file touched.
TEST(BatchList, ThatCannotGrowIsNotEnoughMemory)
{
    int made = 0;
    {
        FakeSystem system;
        CountedReallocation counted(0);
        ASSERT_EQ(run_forty_and_two(system, counted_by(counted)).status, 2);
        made = counted.made();
    }
    ASSERT_GE(made, 4) << "the list did not grow";
    for (int which = 1; which <= made; ++which) {
        FakeSystem system;
        CountedReallocation counted(which);
        const RunOfFake result = run_forty_and_two(system, counted_by(counted));
        EXPECT_EQ(result.status, 8) << "failing block " << which;
        EXPECT_EQ(hex(result.console), hex(bytes_of(Banner))) << "failing block " << which;
        EXPECT_EQ(told(system), "quorvel: --each: not enough memory for the list of files\n")
            << "failing block " << which;
        EXPECT_EQ(system.calls_of(FakeCall::OpenInput), 0) << "failing block " << which;
        // The names are only looked at, before the report, for the streams.
        EXPECT_EQ(system.calls_of(FakeCall::FindOutput), 0) << "failing block " << which;
        EXPECT_EQ(system.calls_of(FakeCall::CreateNew), 0) << "failing block " << which;
        EXPECT_FALSE(system.file("report-01.uue").has_value()) << "failing block " << which;
        EXPECT_FALSE(system.file("plain.uue").has_value()) << "failing block " << which;
    }
}

// The same names read from a list: a block that cannot be made or grown while
// the list is cut into names stops the run too, before any file of it.
TEST(BatchList, ThatCannotGrowWhileAListIsReadIsNotEnoughMemory)
{
    std::string list;
    for (const std::string& name : forty_scrambled()) {
        list += name + "\n";
    }
    list += std::string(200, 'p') + ".txt\n";
    const auto run_list = [&list](FakeSystem& system, const RunSettings& settings) {
        system.add_file("list", bytes_of(list));
        for (const std::string& name : forty_scrambled()) {
            system.add_file(name, bytes_of("begin line\r"));
        }
        return run_against(system, {"--files-from", "list"}, settings);
    };
    int made = 0;
    {
        FakeSystem system;
        CountedReallocation counted(0);
        ASSERT_EQ(run_list(system, counted_by(counted)).status, 2);
        made = counted.made();
    }
    ASSERT_GE(made, 4) << "the list did not grow";
    for (int which = 1; which <= made; ++which) {
        FakeSystem system;
        CountedReallocation counted(which);
        const RunOfFake result = run_list(system, counted_by(counted));
        EXPECT_EQ(result.status, 8) << "failing block " << which;
        EXPECT_EQ(hex(result.console), hex(bytes_of(Banner))) << "failing block " << which;
        EXPECT_EQ(told(system), "quorvel: --each: not enough memory for the list of files\n")
            << "failing block " << which;
        EXPECT_EQ(system.calls_of(FakeCall::OpenInput), 1) << "failing block " << which << ": the list alone";
        EXPECT_EQ(system.open_files(), 0U) << "failing block " << which;
        EXPECT_FALSE(system.file("report-01.uue").has_value()) << "failing block " << which;
    }
}

// --- the list is one of the run's files -------------------------------------

const std::string ListedText = "begin 644 a\rKaz\r`\rend\r";
const std::string ListedConverted = "begin 644 a\r\nK!:\r\n`\r\nend\r\n";

// Standard output sent into the list ("--files-from list >> list") is kept
// out of it, as out of an input: the batch converts silently.
TEST(ListOfFiles, StandardOutputSentIntoItIsSilent)
{
    FakeSystem system;
    system.add_file("list", bytes_of("a.txt\n"));
    system.add_file("a.txt", bytes_of(ListedText));
    system.standard_output_file = "list";
    EXPECT_EQ(run_with_console_on_system(system, {"--files-from", "list"}, Threads::One), 0);
    EXPECT_EQ(hex(*system.file("list")), hex(bytes_of("a.txt\n")));
    EXPECT_EQ(hex(*system.file("a.uue")), hex(bytes_of(ListedConverted)));
    EXPECT_EQ(told(system), "");
}

// The list is locked against writers while it is read, as an input is.
TEST(ListOfFiles, IsLockedWhileItIsRead)
{
    FakeSystem system;
    system.add_file("list", bytes_of("a.txt\n"));
    system.add_file("a.txt", bytes_of(ListedText));
    system.failures = {{FakeCall::LockForReading, 1, {32, 11, false}}};
    EXPECT_EQ(run_against(system, {"--files-from", "list"}).status, 32);
    EXPECT_EQ(told(system), "quorvel: list: the file is locked by another run or program\n");
    EXPECT_FALSE(system.file("a.uue").has_value());
}

// "--files-from list a.txt > list": the shell emptied the list before the
// run; nothing is converted, not even the files of the command line.
TEST(ListOfFiles, EmptiedByARedirectionIsRefused)
{
    FakeSystem system;
    system.add_file("list", bytes_of(""));
    system.add_file("a.txt", bytes_of(ListedText));
    system.standard_output_file = "list";
    EXPECT_EQ(run_with_console_on_system(system, {"--files-from", "list", "a.txt"}, Threads::One), 5);
    EXPECT_EQ(hex(*system.file("list")), hex(bytes_of("")));
    EXPECT_FALSE(system.file("a.uue").has_value());
    EXPECT_EQ(told(system), "quorvel: list: is empty: a redirection into it emptied it before the run; nothing "
                            "converted\n");
}

// An input of a batch that a redirection emptied stops the whole batch before
// its first file, as it stops a single run: nothing is converted.
TEST(ListOfFiles, InputEmptiedByARedirectionStopsTheBatch)
{
    FakeSystem system;
    system.add_file("a.txt", bytes_of(ListedText));
    system.add_file("b.txt", bytes_of(""));
    system.standard_output_file = "b.txt";
    EXPECT_EQ(run_with_console_on_system(system, {"--each", "a.txt", "b.txt"}, Threads::One), 5);
    EXPECT_FALSE(system.file("a.uue").has_value());
    EXPECT_FALSE(system.file("b.uue").has_value());
    EXPECT_EQ(hex(*system.file("b.txt")), hex(bytes_of("")));
    EXPECT_EQ(told(system), "quorvel: b.txt: is empty: a redirection into it emptied it before the run; nothing "
                            "converted\n");
}

// An entry whose output is the list itself: refused before any file, naming
// the entry, its output and the list.
TEST(ListOfFiles, ThatIsTheOutputOfAnEntryIsRefused)
{
    for (const char* list : {"a.uue", "names"}) {
        FakeSystem system;
        system.add_file("a.uue", bytes_of("a.txt\n"));
        if (std::string(list) == "names") {
            system.add_link("names", "a.uue");
        }
        system.add_file("a.txt", bytes_of(ListedText));
        const RunOfFake result = run_against(system, {"--files-from", list});
        EXPECT_EQ(result.status, 5) << list;
        EXPECT_EQ(hex(*system.file("a.uue")), hex(bytes_of("a.txt\n"))) << list;
        EXPECT_EQ(told(system), std::string(list) == "names"
                                    ? "quorvel: a.txt: its output a.uue would replace names, the list of files\n"
                                    : "quorvel: a.txt: its output would replace a.uue, the list of files\n")
            << list;
        EXPECT_EQ(system.calls_of(FakeCall::OpenExisting), 0) << list;
        EXPECT_EQ(system.calls_of(FakeCall::CreateNew), 0) << list;
    }
}

// A list that fails, whatever fails first, is told only once the streams are
// kept out of the files the batch names: standard output sent into the input
// of "--files-from LIST --each a.txt" leaves it whole.
struct FailedListCase {
    const char* name;
    // The list's bytes; none: the list is missing.
    const char* list;
    std::size_t list_size;
    int status;
};

class FailedList : public ::testing::TestWithParam<FailedListCase> {};

TEST_P(FailedList, IsToldOutsideTheFilesOfTheBatch)
{
    const FailedListCase& c = GetParam();
    FakeSystem system;
    system.add_file("a.txt", bytes_of(ListedText));
    if (c.list != nullptr) {
        system.add_file("list", Bytes(c.list, c.list + c.list_size));
    }
    system.standard_output_file = "a.txt";
    EXPECT_EQ(run_with_console_on_system(system, {"--files-from", "list", "--each", "a.txt"}, Threads::One), c.status);
    EXPECT_EQ(hex(*system.file("a.txt")), hex(bytes_of(ListedText)));
    EXPECT_FALSE(system.file("a.uue").has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedList,
                         ::testing::Values(FailedListCase{"Missing", nullptr, 0, 2},
                                           FailedListCase{"HoldingANul", "a.txt\0b.txt\n", 12, 87}),
                         CaseName());

// A text that a decoding batch finds is a pipe once it has opened it, though
// its name said a file, is not read for its names, as its text would be spent:
// it is refused at its turn, never opened again, and the batch goes on.
TEST(DecodingBatch, TextThatIsAPipeOnceOpenedIsRefusedUnopenedAgain)
{
    FakeSystem system;
    system.add_file("p.txt", bytes_of("begin 644 a.txt\n#0V%T\n`\nend\n"));
    system.kind_once_opened["p.txt"] = platform::FileKind::Pipe;
    system.add_file("ONE.TXT", bytes_of("begin 644 c.txt\n#0V%T\n`\nend\n"));
    const RunOfFake result = run_against(system, {"-d", "--each", "p.txt", "ONE.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "p.txt: Runtime error 005 at 0001:0001.\r\nONE.TXT: \r\n")));
    EXPECT_EQ(told(system), "quorvel: p.txt: is a pipe or device, which can be read only once, and a decoding batch "
                            "reads each text twice, first for the names of its bodies; decode it on its own, "
                            "without --each\n");
    EXPECT_FALSE(system.file("a.txt").has_value());
    EXPECT_EQ(hex(*system.file("c.txt")), hex(bytes_of("Cat")));
    // p.txt once, ONE.TXT for its names and for its decoding.
    EXPECT_EQ(system.calls_of(FakeCall::OpenInput), 3);
    EXPECT_EQ(system.open_files(), 0U);
}

// A decoding batch reads each text for its bodies' names, checks them against
// its other files, and reads the text again to decode it.  A text written
// again in between may name a body the batch never checked, which could be
// any other file of the batch: such a body is refused, the files the batch
// checked are decoded, and nothing else is touched, even with -f.
struct RewrittenCase {
    const char* name;
    std::string first;
    std::string second;
    // What ONE.TXT's bodies made.
    std::vector<std::pair<std::string, std::string>> made;
    int status;
    std::string console;
    std::string told;
};

class RewrittenBetweenReads : public ::testing::TestWithParam<RewrittenCase> {};

TEST_P(RewrittenBetweenReads, DecodesOnlyTheNamesTheBatchChecked)
{
    const RewrittenCase& c = GetParam();
    FakeSystem system;
    system.add_file("ONE.TXT", bytes_of(c.first));
    system.bytes_from_second_open["ONE.TXT"] = bytes_of(c.second);
    system.add_file("TWO.TXT", bytes_of("begin 644 c.txt\n#0V%T\n`\nend\n"));
    const RunOfFake result = run_against(system, {"-d", "-f", "--each", "ONE.TXT", "TWO.TXT"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + c.console)));
    EXPECT_EQ(told(system), c.told);
    for (const auto& [file, bytes] : c.made) {
        ASSERT_TRUE(system.file(file).has_value()) << file;
        EXPECT_EQ(hex(*system.file(file)), hex(bytes_of(bytes))) << file;
    }
    EXPECT_EQ(hex(*system.file("TWO.TXT")), hex(bytes_of("begin 644 c.txt\n#0V%T\n`\nend\n")));
    EXPECT_EQ(hex(*system.file("c.txt")), hex(bytes_of("Cat")));
    if (c.made.empty()) {
        EXPECT_FALSE(system.file("a.txt").has_value());
    }
    EXPECT_EQ(system.open_files(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewrittenBetweenReads,
    ::testing::Values(
        RewrittenCase{"Unchanged",
                      "begin 644 a.txt\n#0V%T\n`\nend\n",
                      "begin 644 a.txt\n#0V%T\n`\nend\n",
                      {{"a.txt", "Cat"}},
                      0,
                      "ONE.TXT: \r\nTWO.TXT: \r\n",
                      ""},
        RewrittenCase{"BytesChangedUnderTheSameName",
                      "begin 644 a.txt\n#0V%T\n`\nend\n",
                      "begin 644 a.txt\n#1&]G\n`\nend\n",
                      {{"a.txt", "Dog"}},
                      0,
                      "ONE.TXT: \r\nTWO.TXT: \r\n",
                      ""},
        // With -f, the body would have replaced the batch's other input.
        RewrittenCase{"BodyNowNamesAnotherInput",
                      "begin 644 a.txt\n#0V%T\n`\nend\n",
                      "begin 644 TWO.TXT\n#0V%T\n`\nend\n",
                      {},
                      5,
                      "ONE.TXT: Runtime error 005 at 0001:0002.\r\nTWO.TXT: \r\n",
                      "quorvel: ONE.TXT: line 1: a body, \"TWO.TXT\", that was not in the text when the batch "
                      "checked its names; not decoded\n"},
        RewrittenCase{"SecondBodyRenamed",
                      "begin 644 a.txt\n#0V%T\n`\nend\nbegin 644 b.txt\n#0V%T\n`\nend\n",
                      "begin 644 a.txt\n#0V%T\n`\nend\nbegin 644 c.txt\n#0V%T\n`\nend\n",
                      {{"a.txt", "Cat"}},
                      5,
                      "ONE.TXT: Runtime error 005 at 0001:0002.\r\nTWO.TXT: \r\n",
                      "quorvel: ONE.TXT: line 5: a body, \"c.txt\", that was not in the text when the batch "
                      "checked its names; not decoded\n"},
        RewrittenCase{"BodyAdded",
                      "begin 644 a.txt\n#0V%T\n`\nend\n",
                      "begin 644 a.txt\n#0V%T\n`\nend\nbegin 644 a.txt\n#0V%T\n`\nend\n",
                      {{"a.txt", "Cat"}},
                      5,
                      "ONE.TXT: Runtime error 005 at 0001:0002.\r\nTWO.TXT: \r\n",
                      "quorvel: ONE.TXT: line 5: a body, \"a.txt\", that was not in the text when the batch "
                      "checked its names; not decoded\n"}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
