#pragma once

// A stand-in for the operating system: files in memory, any call failed on
// demand, and a note of what the console had written out at each call.  The
// driver runs against it in-process, the same on every system and under the
// sanitizers.  The output may be written on a second thread: every call takes
// the double's lock.

#include "platform/platform.h"
#include "support/doubles.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

enum class FakeCall {
    OpenInput,
    Stat,
    StatName,
    // A look at an output's name, from the working folder or a held one.
    FindOutput,
    FindFolder,
    OpenExisting,
    // A read of an existing output, by offset, before it is emptied.
    ReadAt,
    CreateNew,
    LockForWriting,
    Unlock,
    // The input's lock, against writers.
    LockForReading,
    Truncate,
    Read,
    Write,
    CloseInput,
    CloseOutput,
    // A duplicate of standard input or output.
    DuplicateStandard,
    SetModified,
    // The removal of a new output whose text turned out damaged.
    RemoveNew,
};

// The which-th call of a kind (from 1) fails with the outcome.
struct PlannedFailure {
    FakeCall call;
    int which;
    platform::Outcome outcome;
};

class FakeSystem final : public platform::System {
public:
    struct FakeFile {
        Bytes bytes;
        platform::FileKind kind = platform::FileKind::Regular;
        std::uint64_t index = 0;
        std::optional<std::uint64_t> size_told;
        platform::FileTime modified{};
        // Who owns it, where a look tells.
        std::optional<std::uint32_t> owner{};
    };

    FakeSystem() = default;
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;
    FakeSystem(FakeSystem&&) = delete;
    FakeSystem& operator=(FakeSystem&&) = delete;
    ~FakeSystem() = default;

    void add_file(const std::string& name, const Bytes& bytes);
    // Another name for an existing file, as a hard link is.
    void add_link(const std::string& name, const std::string& existing);
    [[nodiscard]] std::optional<Bytes> file(const std::string& name) const;
    // Looks at the file tell this size, not the one it has, as if it had
    // changed since the look.
    void tell_size(const std::string& name, std::uint64_t size);
    // When the file's bytes last changed, as a look tells it.  Each write
    // gives the file WriteTime, as a system gives it the time of the write.
    static constexpr platform::FileTime WriteTime{2000000000, 0};
    void set_time(const std::string& name, const platform::FileTime& time);
    // Looks at the file tell this owner (none: they tell no owner, as on
    // Windows).
    void set_owner(const std::string& name, std::uint32_t owner);
    // What a find tells of the folder that holds a file that is there.
    platform::FolderFacts folder_facts{};
    [[nodiscard]] platform::FileTime time_of(const std::string& name) const;

    platform::Outcome write_stream(platform::Stream stream, const unsigned char* bytes, std::size_t count) override;
    bool stat_stream(platform::Stream stream, platform::FileFacts& facts) override;
    platform::Outcome open_input(const char* name, platform::File& file) override;
    platform::Outcome stat(platform::File file, platform::FileFacts& facts) override;
    platform::Outcome stat_name(const char* name, platform::FileFacts& facts) override;
    platform::Outcome find_output(const char* name, platform::OutputPlace& place) override;
    platform::Outcome find_folder(const char* name, platform::Folder& folder) override;
    void close_folder(platform::File folder) override;
    platform::Outcome find_output_from(const platform::Folder& folder, const char* name, platform::OutputLook& look,
                                       platform::OutputPlace& place) override;
    platform::Outcome open_existing(const platform::OutputPlace& place, platform::Access access,
                                    platform::File& file) override;
    platform::Outcome create_new(const platform::OutputPlace& place, const platform::FileFacts& model,
                                 platform::File& file) override;
    void remove_on_interrupt(const platform::OutputPlace& place, platform::File file) override;
    void keep_on_interrupt() override;
    platform::Outcome remove_new(const platform::OutputPlace& place, platform::File file) override;
    platform::Outcome lock_for_writing(platform::File file) override;
    void unlock(platform::File file) override;
    platform::Outcome lock_for_reading(platform::File file) override;
    platform::Outcome truncate(platform::File file) override;
    platform::Outcome read_at(platform::File file, std::uint64_t offset, unsigned char* into, std::size_t capacity,
                              std::size_t& delivered) override;
    platform::Outcome read_some(platform::File file, unsigned char* into, std::size_t capacity,
                                std::size_t& delivered) override;
    platform::Outcome write_all(platform::File file, const unsigned char* bytes, std::size_t count) override;
    platform::Outcome close(platform::File file, platform::Direction direction) override;
    platform::Outcome duplicate_standard(platform::Direction direction, platform::File& file) override;
    platform::Outcome set_modified(platform::File file, const platform::FileTime& time) override;
    platform::Outcome expand(const char* pattern, NameVisitor& visit) override;
    // list_code_page, as set below; a name in it is taken as Latin-1, but for
    // NotText, which is no text of it.
    unsigned list_code_page() override { return code_page; }
    std::size_t utf8_from_code_page(unsigned code_page, const char* bytes, std::size_t count, char* text,
                                    std::size_t capacity) override;
    void describe_error(int system_code, char* text, std::size_t capacity) override;

    // What a file holds from its second open for reading on, as a text that
    // is written again between two reads of it.
    std::map<std::string, Bytes> bytes_from_second_open;
    // What a file is, as a look at it once opened tells, where a look at its
    // name tells a regular file: a FIFO planted between the look and the open.
    std::map<std::string, platform::FileKind> kind_once_opened;

    // The code page of a list that is not UTF-8, as Windows has one; 0: names
    // are bytes, as on POSIX.
    unsigned code_page = 0;
    static constexpr unsigned char NotText = 0x81;

    std::vector<PlannedFailure> failures;
    // What a pattern stands for at each call of expand: the n-th call finds
    // the n-th list, and every call after the last list finds that one again
    // (as a folder can gain or lose files between two searches).  An empty
    // list matches nothing; a pattern not here stands for itself.
    std::map<std::string, std::vector<std::vector<std::string>>> matches;
    // Standard output sent into this file, as the shell's ">> name" does;
    // none: standard output is closed.
    std::string standard_output_file;
    // Standard input read from this file, as the shell's "< name" does; none:
    // standard input is closed.
    std::string standard_input_file;
    // Each call's kind, with how many console bytes were out when it was made.
    const RecordingConsole* console_to_watch = nullptr;
    std::map<FakeCall, std::vector<std::size_t>> console_at_call;
    Bytes standard_error;
    // What standard output received and, at each of its writes, how much it
    // had received with that write and how many calls of each kind had been
    // made before it: noted under the double's lock, from any thread.
    struct OutputWrite {
        std::size_t received;
        std::map<FakeCall, int> calls;
    };
    Bytes standard_output;
    std::vector<OutputWrite> output_writes;
    // How every write of standard output fails (a full disk, a pipe whose
    // reader has gone), taking nothing; succeeded: none fails.
    platform::Outcome standard_output_fails{};
    // Each write of a file waits this long before it stores, as on a slow
    // disk, so that the first thread runs ahead and fills the ring.  Other
    // calls go on meanwhile.
    std::chrono::microseconds write_pause{0};
    // What the run asked an interrupt to do, in turn: "remove NAME" as it
    // made a file, "keep NAME after its close" or "keep NAME while open" as
    // it took that back.
    std::vector<std::string> on_interrupt;
    // Files and folders still open at the end are a leak.
    [[nodiscard]] std::size_t open_files() const { return open_.size() + folders_.size(); }
    // How many calls of a kind were made, and how many calls of any kind came
    // from a thread other than the one that made the double.
    [[nodiscard]] int calls_of(FakeCall call) const;
    [[nodiscard]] int expansions_of(const std::string& pattern) const;
    [[nodiscard]] std::size_t calls_off_the_first_thread() const { return calls_elsewhere_; }

private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
        bool writing = false;
    };

    // With the lock held.
    void add_file_held(const std::string& name, const Bytes& bytes);
    platform::Outcome planned(FakeCall call);
    // Takes the lock itself.
    template <class Done>
    platform::Outcome faked(FakeCall call, Done done);
    platform::FileFacts facts_of(const std::string& name) const;
    platform::File opened(const std::string& name, bool writing);
    // With the lock held: the place of the name, which the place keeps.
    void place_at(const std::string& name, platform::OutputPlace& place);

    std::map<std::string, std::string> names_;
    std::map<std::string, FakeFile> files_;
    std::map<std::intptr_t, OpenFile> open_;
    // Held folders, by what their names put before an entry's ("" for ".").
    std::map<std::intptr_t, std::string> folders_;
    std::map<std::string, std::uint64_t> folder_indexes_;
    std::map<FakeCall, int> calls_;
    std::map<std::string, int> expansions_;
    std::map<std::string, int> input_opens_;
    // The file an interrupt would remove now, if any.
    std::optional<std::intptr_t> doomed_;
    std::string doomed_name_;
    mutable std::mutex lock_;
    std::thread::id first_thread_ = std::this_thread::get_id();
    std::size_t calls_elsewhere_ = 0;
    std::intptr_t next_handle_ = 3;
    std::uint64_t next_index_ = 1;
};

}  // namespace quorvel::testing
