#pragma once

#include "platform/platform.h"
#include "platform/threads.h"

#include <array>
#include <climits>
#include <cstddef>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

// What the POSIX files of the platform layer share.

namespace quorvel::platform {

// What a file found by a look at its status is (posix.cpp).
FileFacts facts_of_status(const struct stat& status);

// The standard streams that were closed at start, and what now holds their
// places: one pipe that reads as empty, one that no one reads.  The process's
// start makes them (posix_process.cpp); the system object keeps them
// (posix.cpp), as its looks tell them.
struct Placeholders {
    bool present = false;
    FileIdentity reading{};
    FileIdentity writing{};
};
void keep_placeholders(const Placeholders& made);

// One of the program's own stand-ins for a standard stream that was closed at
// start (posix.cpp).
bool is_placeholder(const FileIdentity& identity);

// Walks an output's name part by part (posix_names.cpp), keeping what the
// walk has reached and who the program runs as: the system object owns one,
// and each walk starts afresh in it.
class NameWalker {
public:
    using NameStore = std::array<char, PATH_MAX>;

    // closer: what closes the folders that the places found take over.
    explicit NameWalker(OutputPlaces& closer) : closer_(closer) {}

    // From the working folder, or from a folder held by find_folder_place.
    Outcome find_output_place(const char* name, OutputPlace& place);
    Outcome find_output_place_from(int folder, const char* name, OutputLook& look, OutputPlace& place);
    // A folder's name walked the same way, and the folder reached held.
    Outcome find_folder_place(const char* name, int& folder);

private:
    // What is left of the name to walk, and the part being looked at.  A link's
    // target takes the link's place in front of what is left.
    struct Walk {
        NameStore rest{};
        NameStore spliced{};
        NameStore target{};
        NameStore part{};
        std::size_t at = 0;
        // The folder reached; the one the walk starts from (the working folder,
        // which no one can swap, as it is held by the process, or a folder the
        // caller holds) until a part leads elsewhere.
        int folder = 0;
        // That starting folder, which the walk never closes.
        int start = 0;
        // Every part is a folder, the last one too: the walk ends in it, and
        // reached_folder is set, unless a place is settled on the way.
        bool whole_is_folder = false;
        bool reached_folder = false;
        // Looked at only when a rule needs it.
        bool folder_known = false;
        struct stat folder_status {};
        int links = 0;
        // A link was followed from the last part: a missing name after it is a
        // dangling link, not a place to create.
        bool through_last_link = false;
        // That link, in its folder: one whose target is no name (a process's open
        // file, in /proc) is resolved by the system alone.
        int link_folder = 0;
        NameStore link_name{};
    };

    uid_t current_user();
    bool stat_folder();
    bool trusted(const struct stat& entry);
    void close_folder();
    Outcome hold_folder(int folder);
    Outcome start_at(const char* from);
    bool take_part(bool& last, bool& folder_wanted);
    void close_link_folder();
    Outcome follow_link(bool last);
    FolderFacts facts_of_folder();
    bool settle(OutputPlace& place, EntryKind kind, const struct stat* status);
    Outcome settled(OutputPlace& place, EntryKind kind, const struct stat* status, bool& done);
    Outcome settle_at_last_link(OutputPlace& place, bool& done);
    Outcome step(OutputPlace& place, bool& done);
    Outcome walk_from(int from, const char* name, bool whole_is_folder, OutputPlace& place);

    OutputPlaces& closer_;
    // All zero until the first walk, which sets the folders it starts from.
    Walk walk_;
    // Who the program runs as, looked up at the first walk that needs it: the
    // program never changes it.
    bool user_known_ = false;
    uid_t user_ = 0;
};

// The helper thread and what it shares with the first (posix_threads.cpp):
// the system object owns them.
class PosixThreads final : public Threads {
public:
    bool start_helper(Task task, void* context, HelperStack& stack) override;
    void join_helper() override;
    void lock_shared() override;
    void unlock_shared() override;
    bool wait_shared(unsigned milliseconds) override;
    void signal_shared() override;

private:
    static void* run_helper(void* self);

    pthread_t helper_{};
    pthread_mutex_t shared_lock_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t shared_signal_ = PTHREAD_COND_INITIALIZER;
    Task task_ = nullptr;
    void* context_ = nullptr;
};

// The file that an interrupt's end removes, by its name in the folder while
// that name still leads to the open file; and none again (posix_process.cpp).
void remove_on_interrupt(int folder, const char* entry, int descriptor);
void keep_on_interrupt();

}  // namespace quorvel::platform
