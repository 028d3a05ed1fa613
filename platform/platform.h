#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

// The services of the operating system that the converter needs, behind a few
// small interfaces with one implementation per system (posix.cpp, windows.cpp).
// Everything above this layer is the same on every platform.
//
// Nothing here ends the run or decides what a failure means for it: each call
// tells how it went, in the DOS error numbers users know, and the caller, who
// knows which operation of the run it was, decides.  The one exception is an
// interrupt (Ctrl-C; on POSIX also SIGTERM and SIGHUP), which ends the process
// at once wherever it is, after the last word and the removal the caller
// asked for.
//
// The words of this layer:
//   facts    what the system tells of a file (FileFacts: its kind, identity,
//            size, owner, time) or of a folder (FolderFacts), as stat does.
//   stat     to ask the system for a file's facts, by handle or by name,
//            without reading or writing it.
//   place    where an output's entry is or would be: the folder that holds
//            it, held open until the place goes, and the entry's name in it
//            (OutputPlace).
//   look     what a find saw at a name, kept so that a second find of the
//            same name need not ask again (OutputLook).
//   held folder  a folder opened once and kept open, from which the outputs
//            of a batch that share it are found.

namespace quorvel::platform {

// The longest name in bytes, its NUL included, that the system opens.  Windows
// takes 32,767 UTF-16 units, each at most three bytes in UTF-8.
#if defined(_WIN32)
inline constexpr std::size_t LongestName = 3 * 32767 + 1;
#else
inline constexpr std::size_t LongestName = PATH_MAX;
#endif

// Whether a name's folders end at '\\' and after a drive such as "C:" too, as on
// Windows; on POSIX only '/' ends one, and '\\' or ':' are bytes of a name.
#if defined(_WIN32)
inline constexpr bool DosFolderSeparators = true;
#else
inline constexpr bool DosFolderSeparators = false;
#endif

// Whose ways the user's texts follow: a Unix tool's (LF line ends, a manual
// page) or a Windows program's (CR LF, its guide beside it, Windows' words).
enum class UserWays { Unix, Windows };
#if defined(_WIN32)
inline constexpr UserWays ThisSystemsWays = UserWays::Windows;
#else
inline constexpr UserWays ThisSystemsWays = UserWays::Unix;
#endif

// Whether names that differ only in the case of their letters are one file.
#if defined(_WIN32)
inline constexpr bool NamesIgnoreCase = true;
#else
inline constexpr bool NamesIgnoreCase = false;
#endif

// How a call went.  error is the DOS error number (0: it succeeded);
// system_code is the system's own code for it (errno, the last-error code),
// 0 when the system reported nothing (a write that stored nothing).
struct Outcome {
    int error = 0;
    int system_code = 0;
    // The name changed between the look and the open (an entry appeared, went,
    // or became a link): the caller may look again.
    bool name_changed = false;

    [[nodiscard]] bool failed() const { return error != 0; }
};

inline constexpr Outcome Succeeded{};

// Which way the failed call moved data: a device fault is a read fault or a
// write fault according to it.
enum class Direction { Reading, Writing };

// What an existing output is opened for.
enum class Access { Writing, ReadingAndWriting };

// An open file: a descriptor on POSIX, a handle on Windows.
struct File {
    std::intptr_t handle;
};

// What makes two names the same file, whatever path, link or letter case
// reached it.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
};

[[nodiscard]] inline bool operator==(const FileIdentity& left, const FileIdentity& right)
{
    return left.volume == right.volume && left.index == right.index;
}

enum class FileKind {
    Regular,
    Directory,
    // A pipe or FIFO: written or read in turn with someone else.
    Pipe,
    // A terminal, the console, the null device: nothing written to it can
    // change a file.
    CharacterDevice,
    Other,
};

// When a file's bytes last changed: seconds and nanoseconds since the
// system's own epoch (1970 on POSIX, 1601 on Windows).  Only ever handed back
// to the system it came from.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// What an open file is.
struct FileFacts {
    FileKind kind = FileKind::Other;
    // False for files that have nothing to compare (pipes and devices on
    // Windows); identity is then meaningless.
    bool has_identity = false;
    FileIdentity identity{};
    // One of the program's own stand-ins for a standard stream that was closed
    // when it started.
    bool placeholder = false;
    std::uint64_t size = 0;
    // Who may read, write and run it (POSIX's permission bits; 0 elsewhere).
    std::uint32_t permissions = 0;
    // When its bytes last changed (0 where the system tells none).
    FileTime modified{};
    // Who owns it (POSIX's user id), where the system tells.
    bool has_owner = false;
    std::uint32_t owner = 0;
    // How many names it has (POSIX's hard links); 1 where the system tells none.
    std::uint64_t links = 1;
};

// What the rules for shared folders need to know of the folder that holds an
// output's entry.
struct FolderFacts {
    // The system told what the folder is.  When it could not, shared and
    // owner tell nothing, and the caller decides what such a folder may be.
    bool known = true;
    // Everyone may write to it, and each user's entries are their own (the
    // sticky bit), as in /tmp: an entry there may be another user's plant.
    bool shared = false;
    // Whose entries it trusts: its owner's, and those of the user the run is
    // (known whether the folder is or not).
    std::uint32_t owner = 0;
    std::uint32_t user = 0;
};

// The arguments as the user typed them, each a NUL-terminated byte string
// (UTF-8 on Windows), the program's own name first.
struct Arguments {
    int count;
    const char* const* values;
};

enum class Stream { Output, Error };

// Where an output's name leads, looked at without opening it.
enum class EntryKind {
    Missing,
    // A file of some kind is there (after any links the rules let be followed).
    Present,
    // A link to nothing: creating its target could make a file anywhere.
    DanglingLink,
    // A link, or on the last part a file or FIFO, that another user put in a
    // folder everyone may write to: following it or writing into it would let
    // them steer the output.
    Foreign,
};

// Room for an output place's entry, its NUL included.  On POSIX it is one
// part of a name, which no file system makes longer than NAME_MAX bytes; on
// Windows it is the whole name in the system's form (UTF-16 units, kept as
// bytes), past 32,767 units with the prefix that lifts the limit.
#if defined(_WIN32)
inline constexpr std::size_t EntryRoom = std::size_t{2} * (32768 + 8);
#else
inline constexpr std::size_t EntryRoom = NAME_MAX + 1;
#endif

class OutputPlaces;

// An open folder that the system reached for the caller, closed when its
// owner goes; or one borrowed from its owner (a held folder, the working
// folder), which this leaves open.  Moved, not copied: one owner closes it.
class Folder {
public:
    Folder() = default;
    // Owned: closer closes it when this goes.
    Folder(File file, OutputPlaces& closer) : file_(file), closer_(&closer) {}
    // Borrowed: its owner closes it.
    explicit Folder(File file) : file_(file) {}
    Folder(Folder&& other) noexcept : file_(other.file_), closer_(std::exchange(other.closer_, nullptr)) {}
    Folder& operator=(Folder&& other) noexcept
    {
        if (this != &other) {
            close();
            file_ = other.file_;
            closer_ = std::exchange(other.closer_, nullptr);
        }
        return *this;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { close(); }

    [[nodiscard]] File file() const { return file_; }
    [[nodiscard]] bool owned() const { return closer_ != nullptr; }

    // Closes an owned folder now; a borrowed one is left to its owner.
    void close();

private:
    File file_{};
    OutputPlaces* closer_ = nullptr;
};

// The output's last part and the folder that holds it, reached part by part,
// so that nothing can be swapped in between the look and the open.  The
// folder is the place's own when the find opened it, and closed as the place
// goes; otherwise it is the held folder it was found from.
struct OutputPlace {
    Folder folder;
    // The entry's name in the folder, the place's own: it stays valid as long
    // as the place, whatever is found after it.
    std::array<char, EntryRoom> entry{};
    EntryKind kind = EntryKind::Missing;
    // Of what is there, when kind is Present.
    FileFacts facts{};
    // Of the folder that holds what is there, when kind is Present.
    FolderFacts folder_facts{};
    // The entry is a link that only the system itself can follow (one of a
    // process's open files); it is opened through the link.
    bool follow_last_link = false;
};

// What a find from a held folder saw at a name that is an entry of that very
// folder (no link followed), kept so that a later find of the same name from
// the same folder stands on it instead of looking again.
struct OutputLook {
    bool kept = false;
    EntryKind kind = EntryKind::Missing;
    FileFacts facts{};
    FolderFacts folder_facts{};
};

// Called once, first: the arguments, an interrupt ending the process (unless
// the run was started with it ignored), a console that goes away or a
// file-size limit never killing the run, and closed standard streams put on
// placeholders of the program's own, so that no file opened later takes their
// place and a name that reaches them is known.  On Windows, Ctrl-C and
// Ctrl-Break end the process with interrupted_status, as cmd expects; on
// POSIX, SIGINT, SIGTERM and SIGHUP end it by that signal itself, so that a
// shell sees how it ended and stops its loop (interrupted_status only if the
// signal cannot be raised again).
Outcome prepare_process(int argc, char** argv, int interrupted_status, Arguments& arguments);

// Ends the process at once with the status; nothing is flushed or closed.
[[noreturn]] void exit_process(int status);

// Ends the process as a pipe whose reader has gone ends a Unix filter: on
// POSIX by SIGPIPE (unless the run was started with it ignored), on Windows
// with the status; quietly, after the last word and the removal that an
// interrupt would make.
[[noreturn]] void end_on_broken_pipe(int status);

// The system's services, by concern, each a few calls: the standard streams,
// files, the places where outputs are made, and the texts of names and errors.
// A caller takes the one it needs.  The program uses the system's own object,
// which is all of them; the tests put a double of their own in its place.

// The standard streams, as the shell gave them.
class Streams {
public:
    // Writes all of the bytes to the stream, retrying short writes, and tells
    // how it went: whether a stream that is missing or has gone away matters
    // is the caller's to decide.
    virtual Outcome write_stream(Stream stream, const unsigned char* bytes, std::size_t count) = 0;

    // What the stream is; false when it has nothing to compare (closed, or a
    // placeholder).
    virtual bool stat_stream(Stream stream, FileFacts& facts) = 0;

    // A file of the caller's own, to close as any other, for standard input
    // (Reading) or standard output (Writing): a duplicate of the stream as the
    // shell gave it, neither emptied nor moved, which the stream outlives.  A
    // stream that was closed at start gives its placeholder (POSIX) or
    // "invalid handle" (Windows).
    virtual Outcome duplicate_standard(Direction direction, File& file) = 0;

protected:
    Streams() = default;
    ~Streams() = default;
    Streams(const Streams&) = default;
    Streams& operator=(const Streams&) = default;
    Streams(Streams&&) = default;
    Streams& operator=(Streams&&) = default;
};

// Open files, and what a name reaches.
class Files {
public:
    // Opens an existing file for reading only.
    virtual Outcome open_input(const char* name, File& file) = 0;

    virtual Outcome stat(File file, FileFacts& facts) = 0;

    // What a name reaches now, links followed, without opening it for reading
    // or writing.
    virtual Outcome stat_name(const char* name, FileFacts& facts) = 0;

    // Empties a file.  Devices such as the null device cannot be emptied and
    // need not be.
    virtual Outcome truncate(File file) = 0;

    // One read of up to capacity bytes from the offset of a file just opened
    // for reading and writing; its next write still goes to the start.  Fewer
    // is not an error, zero means the end.
    virtual Outcome read_at(File file, std::uint64_t offset, unsigned char* into, std::size_t capacity,
                            std::size_t& delivered) = 0;

    // One read of up to capacity bytes; fewer is not an error, zero means the
    // end.
    virtual Outcome read_some(File file, unsigned char* into, std::size_t capacity, std::size_t& delivered) = 0;

    // Stores all count bytes, however many calls that takes.  A call that
    // stores nothing means the medium is full.
    virtual Outcome write_all(File file, const unsigned char* bytes, std::size_t count) = 0;

    virtual Outcome close(File file, Direction direction) = 0;

    // Gives the open file this modification time, leaving its time of last
    // access alone.
    virtual Outcome set_modified(File file, const FileTime& time) = 0;

protected:
    Files() = default;
    ~Files() = default;
    Files(const Files&) = default;
    Files& operator=(const Files&) = default;
    Files(Files&&) = default;
    Files& operator=(Files&&) = default;
};

// Locks that keep two runs from writing one file, or writing what one reads.
class Locks {
public:
    // Keeps any other run from writing the same regular file while this one
    // does: a file already taken gives "sharing violation".  The caller, who
    // has looked at the file, takes no device or pipe.
    virtual Outcome lock_for_writing(File file) = 0;

    // Gives back what lock took, before the file is closed: for a duplicate
    // of standard output, whose open file the shell may hold after the run.
    virtual void unlock(File file) = 0;

    // Keeps any other run from writing the regular file while this one reads
    // it, as its input: a file that is already taken for writing gives
    // "sharing violation".  Other readers are let in.  The caller, who has
    // looked at the file, takes no device or pipe.
    virtual Outcome lock_for_reading(File file) = 0;

protected:
    Locks() = default;
    ~Locks() = default;
    Locks(const Locks&) = default;
    Locks& operator=(const Locks&) = default;
    Locks(Locks&&) = default;
    Locks& operator=(Locks&&) = default;
};

// Where outputs are made: an output's name walked part by part to the folder
// that holds its entry, and the entry opened, made or removed there.
class OutputPlaces {
public:
    // Finds where the output's name leads.  The place holds a folder open until
    // it goes.
    virtual Outcome find_output(const char* name, OutputPlace& place) = 0;

    // Reaches a folder by the same rules as the folders on an output's path,
    // and holds it, so that the outputs of a batch that share it are found
    // from it without walking to it again.  Fails, holding nothing, where the
    // system finds every output by its whole name; the caller then does so.
    virtual Outcome find_folder(const char* name, Folder& folder) = 0;

    // find_output, from a held folder instead of the working folder.  With
    // look.kept, look stands for the look at the name, which is not made
    // again; otherwise look is kept when the name is an entry of the folder.
    virtual Outcome find_output_from(const Folder& folder, const char* name, OutputLook& look, OutputPlace& place) = 0;

    // Closes a folder that find_output or find_folder opened: what a Folder
    // that owns it calls as it goes.
    virtual void close_folder(File folder) = 0;

    // Opens what is at a place for writing, and for reading too when asked,
    // neither emptying it nor following a link, nor waiting for a FIFO's
    // reader unless a FIFO was looked at there; name_changed when it is gone,
    // or has become a link or a FIFO that nobody reads.
    virtual Outcome open_existing(const OutputPlace& place, Access access, File& file) = 0;

    // Creates a new file at a place, exclusively, with the permission bits of
    // model narrowed by the user's mask; name_changed when something is there.
    virtual Outcome create_new(const OutputPlace& place, const FileFacts& model, File& file) = 0;

    // From now until keep_on_interrupt, an interrupt that ends the process
    // removes the file, open at the place, first: by its handle where the
    // system can (Windows, which needs the file made by create_new), else by
    // its name, and then only while that name is still the open file, never
    // an entry put in its place.  The place, its folder held, must not go
    // before keep_on_interrupt.  One file at a time.
    virtual void remove_on_interrupt(const OutputPlace& place, File file) = 0;
    // An interrupt leaves the file given to remove_on_interrupt as it is.
    virtual void keep_on_interrupt() = 0;

    // Removes the file that create_new made at the place, still open as file:
    // by its handle where the system can (Windows), else by its name, and then
    // only while that name still leads to the open file, never to an entry put
    // in its place (which is left, name_changed told).  The caller closes the
    // file after.
    virtual Outcome remove_new(const OutputPlace& place, File file) = 0;

protected:
    OutputPlaces() = default;
    ~OutputPlaces() = default;
    OutputPlaces(const OutputPlaces&) = default;
    OutputPlaces& operator=(const OutputPlaces&) = default;
    OutputPlaces(OutputPlaces&&) = default;
    OutputPlaces& operator=(OutputPlaces&&) = default;
};

// The texts of the system: the names a typed pattern stands for, names in the
// system's code page, and the words for an error.
class Texts {
public:
    // Calls visit with every name that a pattern the user typed stands for.
    // Only Windows' shells pass patterns on as typed; elsewhere the shell has
    // already expanded them, and a name is only itself.
    class NameVisitor {
    public:
        virtual void visit(const char* name) = 0;

    protected:
        NameVisitor() = default;
        ~NameVisitor() = default;
        NameVisitor(const NameVisitor&) = default;
        NameVisitor& operator=(const NameVisitor&) = default;
        NameVisitor(NameVisitor&&) = default;
        NameVisitor& operator=(NameVisitor&&) = default;
    };
    virtual Outcome expand(const char* pattern, NameVisitor& visit) = 0;

    // The code page that a list of names is in when it is not UTF-8: the one
    // the system's shell writes names into a file in (cmd's "dir /b >
    // names.lst").  0 where names are bytes, and a list's are taken as they
    // are.
    virtual unsigned list_code_page() = 0;

    // A name in that code page as UTF-8, and a NUL, into text; returns its
    // length, or capacity when the bytes are no text of the code page or do
    // not fit.
    virtual std::size_t utf8_from_code_page(unsigned code_page, const char* bytes, std::size_t count, char* text,
                                            std::size_t capacity) = 0;

    // The system's own words for its error code, NUL-terminated, into text;
    // empty when it has none.
    virtual void describe_error(int system_code, char* text, std::size_t capacity) = 0;

protected:
    Texts() = default;
    ~Texts() = default;
    Texts(const Texts&) = default;
    Texts& operator=(const Texts&) = default;
    Texts(Texts&&) = default;
    Texts& operator=(Texts&&) = default;
};

inline void Folder::close()
{
    if (closer_ != nullptr) {
        std::exchange(closer_, nullptr)->close_folder(file_);
    }
}

// All of the system's services in one object: what the program's start hands
// down, each part to the callers that need it.  It adds no call of its own.
class System : public Streams, public Files, public Locks, public OutputPlaces, public Texts {
protected:
    System() = default;
    ~System() = default;
    System(const System&) = default;
    System& operator=(const System&) = default;
    System(System&&) = default;
    System& operator=(System&&) = default;
};

// The system the program runs on.
System& this_system();

// The DOS error number for the system's own error code (errno on POSIX, the
// last-error code on Windows).
[[nodiscard]] int dos_error_from_system(int code, Direction direction);

}  // namespace quorvel::platform
