// Where an output's name leads on POSIX systems, walked one part at a time
// from a folder held open, so that the kernel's rule for links in shared
// folders is applied to every link on the way and not only to the last part,
// and nothing on the path can be swapped between the look and the open.
#include "platform/posix_parts.h"

#include "platform/dos_error.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(QUORVEL_PORTABLE_POSIX)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#if defined(QUORVEL_PORTABLE_POSIX)
#undef O_PATH
#endif

namespace quorvel::platform {

namespace {

// As many links as Linux follows for one name.
constexpr int MostLinks = 40;
constexpr char Separator = '/';
constexpr int Failed = -1;

using NameStore = NameWalker::NameStore;

// A folder held only to look and open in it: Linux's O_PATH needs no right to
// read it; elsewhere it is opened for reading.
#if defined(O_PATH)
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

Outcome system_failure(int code)
{
    return {dos_error_from_system(code, Direction::Writing), code, false};
}

// More links than the system itself follows: "path not found", told in the
// system's own words for it rather than none.
Outcome too_many_links()
{
    return {dos_error::PathNotFound, ELOOP, false};
}

// A folder that everyone may write to and that keeps each user's entries
// their own (the sticky bit), such as /tmp.
bool is_shared(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

bool copy_name(NameStore& into, const char* name, std::size_t length)
{
    if (length >= into.size()) {
        return false;
    }
    std::memcpy(into.data(), name, length);
    into[length] = '\0';
    return true;
}

#if defined(PROC_SUPER_MAGIC)
// The folder is on Linux's process file system, whose links to a process's
// open files (/proc/self/fd/1) name no file.
bool on_process_files(int folder)
{
    struct statfs file_system {};
    const int result = folder == AT_FDCWD ? ::statfs(".", &file_system) : ::fstatfs(folder, &file_system);
    return result == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}
#else
// Without a way to ask a file system's kind, the process file system is the
// one mounted at /proc, which only the system's owner can mount: a folder on
// it, and not on the root's file system below an unmounted /proc.
bool on_process_files(int folder)
{
    struct stat here {};
    struct stat processes {};
    struct stat root {};
    return ::fstatat(folder, ".", &here, 0) == 0 && ::lstat("/proc", &processes) == 0 && ::lstat("/", &root) == 0 &&
           S_ISDIR(processes.st_mode) && processes.st_dev != root.st_dev && here.st_dev == processes.st_dev;
}
#endif

}  // namespace

uid_t NameWalker::current_user()
{
    if (!user_known_) {
        user_ = ::geteuid();
        user_known_ = true;
    }
    return user_;
}

// What the folder reached is: false when it cannot be looked at.
bool NameWalker::stat_folder()
{
    if (!walk_.folder_known) {
        walk_.folder_known = ::fstatat(walk_.folder, ".", &walk_.folder_status, 0) == 0;
    }
    return walk_.folder_known;
}

// The kernel's rule for protected links, files and FIFOs: in a shared folder,
// only the user's own entries and the folder owner's are trusted.  A folder
// that cannot be looked at is taken for a shared one.
bool NameWalker::trusted(const struct stat& entry)
{
    if (entry.st_uid == current_user()) {
        return true;
    }
    return stat_folder() && (!is_shared(walk_.folder_status) || entry.st_uid == walk_.folder_status.st_uid);
}

void NameWalker::close_folder()
{
    if (walk_.folder >= 0 && walk_.folder != walk_.start) {
        (void)::close(walk_.folder);
    }
    walk_.folder = AT_FDCWD;
}

Outcome NameWalker::hold_folder(int folder)
{
    if (folder < 0) {
        const int error = errno;
        return error == ELOOP ? Outcome{dos_error::PathNotFound, error, true} : system_failure(error);
    }
    close_folder();
    walk_.folder = folder;
    walk_.folder_known = false;
    return Succeeded;
}

Outcome NameWalker::start_at(const char* from)
{
    return hold_folder(::open(from, FolderFlags));
}

// The next part of what is left, into walk_.part; false when nothing is left.
bool NameWalker::take_part(bool& last, bool& folder_wanted)
{
    const char* rest = walk_.rest.data() + walk_.at;
    while (*rest == Separator) {
        ++rest;
    }
    if (*rest == '\0') {
        return false;
    }
    const char* end = std::strchr(rest, Separator);
    const std::size_t length = end == nullptr ? std::strlen(rest) : static_cast<std::size_t>(end - rest);
    std::memcpy(walk_.part.data(), rest, length);
    walk_.part[length] = '\0';
    walk_.at = static_cast<std::size_t>(rest - walk_.rest.data()) + length;
    const char* after = rest + length;
    while (*after == Separator) {
        ++after;
    }
    last = *after == '\0';
    folder_wanted = last && end != nullptr;
    return true;
}

void NameWalker::close_link_folder()
{
    if (walk_.link_folder >= 0) {
        (void)::close(walk_.link_folder);
    }
    walk_.link_folder = Failed;
}

// Puts the link's target in front of what is left, and goes back to the root
// when it starts there.
Outcome NameWalker::follow_link(bool last)
{
    if (++walk_.links > MostLinks) {
        return too_many_links();
    }
    const ssize_t length = ::readlinkat(walk_.folder, walk_.part.data(), walk_.target.data(), walk_.target.size());
    if (length < 0) {
        return system_failure(errno);
    }
    const auto target_length = static_cast<std::size_t>(length);
    const char* left = walk_.rest.data() + walk_.at;
    const std::size_t left_length = std::strlen(left);
    if (target_length + left_length >= walk_.spliced.size()) {
        return system_failure(ENAMETOOLONG);
    }
    std::memcpy(walk_.spliced.data(), walk_.target.data(), target_length);
    std::memcpy(walk_.spliced.data() + target_length, left, left_length + 1);
    walk_.rest = walk_.spliced;
    walk_.at = 0;
    if (last) {
        close_link_folder();
        walk_.link_folder = walk_.folder == AT_FDCWD ? AT_FDCWD : ::fcntl(walk_.folder, F_DUPFD_CLOEXEC, 0);
        walk_.link_name = walk_.part;
        walk_.through_last_link = true;
    }
    return walk_.rest[0] == Separator ? start_at("/") : Succeeded;
}

// What the rules for shared folders need of the folder reached; of one that
// cannot be looked at, only who the run is.
FolderFacts NameWalker::facts_of_folder()
{
    FolderFacts facts;
    facts.user = static_cast<std::uint32_t>(current_user());
    facts.known = stat_folder();
    if (facts.known) {
        facts.shared = is_shared(walk_.folder_status);
        facts.owner = static_cast<std::uint32_t>(walk_.folder_status.st_uid);
    }
    return facts;
}

// The place takes the folder over, and a copy of the part's name; false when
// the name is longer than any entry can be.
bool NameWalker::settle(OutputPlace& place, EntryKind kind, const struct stat* status)
{
    const std::size_t length = std::strlen(walk_.part.data());
    if (length >= place.entry.size()) {
        return false;
    }
    std::memcpy(place.entry.data(), walk_.part.data(), length + 1);
    const bool opened_here = walk_.folder >= 0 && walk_.folder != walk_.start;
    place.folder = opened_here ? Folder(File{walk_.folder}, closer_) : Folder(File{walk_.folder});
    place.kind = kind;
    place.follow_last_link = false;
    if (status != nullptr) {
        place.facts = facts_of_status(*status);
    }
    place.folder_facts = kind == EntryKind::Present ? facts_of_folder() : FolderFacts{};
    walk_.folder = AT_FDCWD;
    return true;
}

// The place settled, or "path not found" for a name no entry can have.
Outcome NameWalker::settled(OutputPlace& place, EntryKind kind, const struct stat* status, bool& done)
{
    done = true;
    return settle(place, kind, status) ? Succeeded : system_failure(ENAMETOOLONG);
}

// The last link's target is no file by its name.  Only a link that the system
// itself makes for a process's open file, in /proc, is then followed, by the
// system alone: such a link names no folder on its way, so there is none to
// check, and no one can plant its target.  Any other link leads nowhere.  It
// is not looked at again by its name, as its target may have appeared since:
// the system, following it, would take whatever another user put there.
Outcome NameWalker::settle_at_last_link(OutputPlace& place, bool& done)
{
    struct stat status {};
    if (walk_.link_folder == Failed || !on_process_files(walk_.link_folder) ||
        ::fstatat(walk_.link_folder, walk_.link_name.data(), &status, 0) != 0) {
        return settled(place, EntryKind::DanglingLink, nullptr, done);
    }
    close_folder();
    walk_.folder = walk_.link_folder;
    walk_.folder_known = false;
    walk_.link_folder = Failed;
    walk_.part = walk_.link_name;
    const Outcome outcome = settled(place, EntryKind::Present, &status, done);
    place.follow_last_link = true;
    return outcome;
}

// One step of the walk: done is set once the place is settled.
Outcome NameWalker::step(OutputPlace& place, bool& done)
{
    bool last = false;
    bool folder_wanted = false;
    if (!take_part(last, folder_wanted)) {
        done = true;
        if (walk_.whole_is_folder) {
            walk_.reached_folder = true;
            return Succeeded;
        }
        // The name is a folder itself ("/", "a/.."): opening it fails as it should.
        walk_.part[0] = '.';
        walk_.part[1] = '\0';
        struct stat status {};
        (void)::fstatat(walk_.folder, ".", &status, 0);
        return settled(place, EntryKind::Present, &status, done);
    }
    // Looking for a folder, the last part is one more folder on the way.
    last = last && !walk_.whole_is_folder;
    struct stat status {};
    if (::fstatat(walk_.folder, walk_.part.data(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        const bool creatable = error == ENOENT && last && !folder_wanted;
        if (!walk_.through_last_link && !creatable) {
            return system_failure(error);
        }
        if (walk_.through_last_link && error != ENOENT) {
            return system_failure(error);
        }
        if (walk_.through_last_link) {
            return settle_at_last_link(place, done);
        }
        return settled(place, EntryKind::Missing, nullptr, done);
    }
    if (S_ISLNK(status.st_mode)) {
        if (!trusted(status)) {
            return settled(place, EntryKind::Foreign, nullptr, done);
        }
        return follow_link(last);
    }
    if (!last) {
        if (!S_ISDIR(status.st_mode)) {
            return system_failure(ENOTDIR);
        }
        return hold_folder(::openat(walk_.folder, walk_.part.data(), FolderFlags));
    }
    if (folder_wanted && !S_ISDIR(status.st_mode)) {
        return system_failure(ENOTDIR);
    }
    const bool protected_kind = S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode);
    return settled(place, protected_kind && !trusted(status) ? EntryKind::Foreign : EntryKind::Present, &status, done);
}

Outcome NameWalker::walk_from(int from, const char* name, bool whole_is_folder, OutputPlace& place)
{
    // Nothing of an earlier walk is held: each ends with its folders handed
    // to the place or closed.
    walk_.start = from;
    walk_.folder = from;
    walk_.whole_is_folder = whole_is_folder;
    walk_.link_folder = Failed;
    walk_.links = 0;
    walk_.at = 0;
    walk_.through_last_link = false;
    walk_.folder_known = false;
    walk_.reached_folder = false;
    bool done = false;
    if (name[0] == '\0') {
        return system_failure(ENOENT);
    }
    if (!copy_name(walk_.rest, name, std::strlen(name))) {
        return system_failure(ENAMETOOLONG);
    }
    Outcome outcome = name[0] == Separator ? start_at("/") : Succeeded;
    while (!outcome.failed() && !done) {
        outcome = step(place, done);
    }
    if (outcome.failed()) {
        close_folder();
    }
    close_link_folder();
    return outcome;
}

Outcome NameWalker::find_output_place(const char* name, OutputPlace& place)
{
    return walk_from(AT_FDCWD, name, false, place);
}

Outcome NameWalker::find_folder_place(const char* name, int& folder)
{
    OutputPlace refused;
    Outcome outcome = walk_from(AT_FDCWD, name, true, refused);
    if (!outcome.failed() && !walk_.reached_folder) {
        // Another user's link on the way: the folder is not held (the place
        // closes what it took), and each output's own walk refuses it as the
        // rules say.
        outcome = system_failure(EACCES);
    }
    if (!outcome.failed()) {
        // Every name that is not refused leads into a folder opened on the way
        // ("." too is one, opened from the working folder).
        folder = walk_.folder;
        walk_.folder = AT_FDCWD;
    }
    return outcome;
}

Outcome NameWalker::find_output_place_from(int folder, const char* name, OutputLook& look, OutputPlace& place)
{
    const bool one_part = std::strchr(name, Separator) == nullptr;
    if (look.kept && one_part) {
        const std::size_t length = std::strlen(name);
        if (length >= place.entry.size()) {
            return system_failure(ENAMETOOLONG);
        }
        std::memcpy(place.entry.data(), name, length + 1);
        place.folder = Folder(File{folder});
        place.kind = look.kind;
        place.facts = look.facts;
        place.folder_facts = look.folder_facts;
        place.follow_last_link = false;
        return Succeeded;
    }
    const Outcome outcome = walk_from(folder, name, false, place);
    look.kept = !outcome.failed() && one_part && walk_.links == 0 && !place.folder.owned() && !place.follow_last_link;
    look.kind = place.kind;
    look.facts = place.facts;
    look.folder_facts = place.folder_facts;
    return outcome;
}

}  // namespace quorvel::platform
