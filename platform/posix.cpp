// The platform layer's calls on POSIX systems: descriptors and errno.  The
// Linux-only calls are each behind a test for them, with a POSIX form beside,
// so the same files build on the BSDs and macOS.
#include "platform/posix_parts.h"

#include "platform/dos_error.h"
#include "platform/threads.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(QUORVEL_PORTABLE_POSIX)
// Built as on a system without Linux's own calls, to show the POSIX forms work.
#undef O_PATH
#undef F_OFD_SETLK
#undef ENOMEDIUM
#endif

namespace quorvel::platform {

namespace {

constexpr int StandardInput = STDIN_FILENO;
constexpr int StandardOutput = STDOUT_FILENO;
constexpr int StandardError = STDERR_FILENO;
constexpr int FirstFreeDescriptor = StandardError + 1;
constexpr mode_t PermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr int Failed = -1;

Outcome failure(int code, Direction direction)
{
    return {dos_error_from_system(code, direction), code, false};
}

Outcome last_failure(Direction direction)
{
    return failure(errno, direction);
}

FileIdentity identity_from(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileKind kind_from(mode_t mode)
{
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::Pipe;
    }
    return S_ISCHR(mode) ? FileKind::CharacterDevice : FileKind::Other;
}

// macOS names the time of the last change its own way.
FileTime modified_from(const struct stat& status)
{
#if defined(__APPLE__)
    const struct timespec& changed = status.st_mtimespec;
#else
    const struct timespec& changed = status.st_mtim;
#endif
    return {static_cast<std::int64_t>(changed.tv_sec), static_cast<std::int64_t>(changed.tv_nsec)};
}

}  // namespace

FileFacts facts_of_status(const struct stat& status)
{
    const FileIdentity identity = identity_from(status);
    return {kind_from(status.st_mode),
            true,
            identity,
            is_placeholder(identity),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::uint32_t>(status.st_mode & PermissionBits),
            modified_from(status),
            true,
            static_cast<std::uint32_t>(status.st_uid),
            static_cast<std::uint64_t>(status.st_nlink)};
}

namespace {

int descriptor_of(File file)
{
    return static_cast<int>(file.handle);
}

File file_of(int descriptor)
{
    return File{descriptor};
}

int open_at_retrying(int folder, const char* name, int flags, mode_t mode)
{
    int descriptor = Failed;
    do {
        descriptor = ::openat(folder, name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// --- names ----------------------------------------------------------------

// A missing name is "file not found" when the directory it names exists, and
// "path not found" when that directory does not.
int missing_name_error(const char* name)
{
    std::array<char, PATH_MAX> directory{};
    const char* last_separator = std::strrchr(name, '/');
    if (last_separator == nullptr) {
        return dos_error::FileNotFound;
    }
    // Keep the separator itself when it is the first byte, so "/x" looks in "/".
    const std::size_t length = static_cast<std::size_t>(last_separator - name) + (last_separator == name ? 1 : 0);
    if (length >= directory.size()) {
        return dos_error::PathNotFound;
    }
    std::memcpy(directory.data(), name, length);
    struct stat status {};
    return ::stat(directory.data(), &status) == 0 && S_ISDIR(status.st_mode) ? dos_error::FileNotFound
                                                                             : dos_error::PathNotFound;
}

// strerror_r comes in two forms, the C library's choice.
[[maybe_unused]] const char* message_of(int result, const char* text)
{
    return result == 0 ? text : "";
}
[[maybe_unused]] const char* message_of(const char* result, const char* /*text*/)
{
    return result;
}

// A stream closed at start holds a pipe of the program's own that no one
// reads: its broken pipe is the closed stream's invalid handle.
Outcome stream_failure(int descriptor, int code)
{
    struct stat status {};
    if (code == EPIPE && ::fstat(descriptor, &status) == 0 && facts_of_status(status).placeholder) {
        return failure(EBADF, Direction::Writing);
    }
    return failure(code, Direction::Writing);
}

// --- the interface --------------------------------------------------------

class PosixSystem final : public System {
public:
    Outcome write_stream(Stream stream, const unsigned char* bytes, std::size_t count) override
    {
        const int descriptor = stream == Stream::Output ? StandardOutput : StandardError;
        // An interrupt that waits for the write ends the run as soon as the
        // write returns, whether it broke it off or only cut it short: the
        // rest could wait for ever on a terminal that nobody reads.
        while (count > 0 && !interrupt_waiting()) {
            const ssize_t written = ::write(descriptor, bytes, count);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written == 0) {
                return {dos_error::DiskFull, 0, false};
            }
            if (written < 0) {
                return stream_failure(descriptor, errno);
            }
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
        return Succeeded;
    }

    bool stat_stream(Stream stream, FileFacts& facts) override
    {
        struct stat status {};
        if (::fstat(stream == Stream::Output ? StandardOutput : StandardError, &status) != 0) {
            return false;
        }
        facts = facts_of_status(status);
        return !facts.placeholder;
    }

    Outcome open_input(const char* name, File& file) override
    {
        const int descriptor = open_at_retrying(AT_FDCWD, name, O_RDONLY, 0);
        if (descriptor < 0) {
            const int error = errno;
            return error == ENOENT ? Outcome{missing_name_error(name), error, false}
                                   : failure(error, Direction::Reading);
        }
        file = file_of(descriptor);
        return Succeeded;
    }

    Outcome stat(File file, FileFacts& facts) override
    {
        struct stat status {};
        if (::fstat(descriptor_of(file), &status) != 0) {
            return last_failure(Direction::Reading);
        }
        facts = facts_of_status(status);
        note_look(descriptor_of(file), facts);
        return Succeeded;
    }

    Outcome stat_name(const char* name, FileFacts& facts) override
    {
        struct stat status {};
        if (::stat(name, &status) != 0) {
            return last_failure(Direction::Reading);
        }
        facts = facts_of_status(status);
        return Succeeded;
    }

    Outcome find_output(const char* name, OutputPlace& place) override { return names_.find_output_place(name, place); }

    Outcome find_folder(const char* name, Folder& folder) override
    {
        int descriptor = Failed;
        const Outcome outcome = names_.find_folder_place(name, descriptor);
        if (!outcome.failed()) {
            folder = Folder(file_of(descriptor), *this);
        }
        return outcome;
    }

    Outcome find_output_from(const Folder& folder, const char* name, OutputLook& look, OutputPlace& place) override
    {
        return names_.find_output_place_from(descriptor_of(folder.file()), name, look, place);
    }

    void close_folder(File folder) override { (void)::close(descriptor_of(folder)); }

    Outcome open_existing(const OutputPlace& place, Access access, File& file) override
    {
        const int folder = descriptor_of(place.folder.file());
        const int mode = access == Access::ReadingAndWriting ? O_RDWR : O_WRONLY;
        const int flags = place.follow_last_link ? mode : mode | O_NOFOLLOW;
        // Never waiting first: a FIFO with no reader would hold the run here
        // before anything was checked.  What was looked at as a FIFO is then
        // waited for; anything that refuses the quick open where a regular
        // file was looked at is another file since, and the name is looked
        // at again.  Whatever the open reached, the caller judges it by its
        // look at what was opened.
        int descriptor = open_at_retrying(folder, place.entry.data(), flags | O_NONBLOCK, 0);
        if (descriptor < 0 && errno == ENXIO && place.facts.kind != FileKind::Pipe) {
            return opened(descriptor, file, ENXIO, ENOENT);
        }
        if (descriptor < 0 && errno == ENXIO) {
            descriptor = open_at_retrying(folder, place.entry.data(), flags, 0);
        } else if (descriptor >= 0 && !wait_again(descriptor)) {
            const int error = errno;
            (void)::close(descriptor);
            return failure(error, Direction::Writing);
        }
        return opened(descriptor, file, ELOOP, ENOENT);
    }

    Outcome create_new(const OutputPlace& place, const FileFacts& model, File& file) override
    {
        // Exclusively: a link put in the name's place meanwhile is not followed
        // but makes this fail, and the name is looked at again.  A missing
        // entry is no change of the name here: the folder itself is gone (a
        // working folder that was removed), and the path is not found.
        const int descriptor =
            open_at_retrying(descriptor_of(place.folder.file()), place.entry.data(), O_WRONLY | O_CREAT | O_EXCL,
                             static_cast<mode_t>(model.permissions) & PermissionBits);
        return opened(descriptor, file, EEXIST, EEXIST);
    }

    void remove_on_interrupt(const OutputPlace& place, File file) override
    {
        platform::remove_on_interrupt(descriptor_of(place.folder.file()), place.entry.data(), descriptor_of(file));
    }

    void keep_on_interrupt() override { platform::keep_on_interrupt(); }

    Outcome remove_new(const OutputPlace& place, File file) override
    {
        struct stat open_file {};
        struct stat named {};
        if (::fstat(descriptor_of(file), &open_file) != 0) {
            return last_failure(Direction::Writing);
        }
        if (::fstatat(descriptor_of(place.folder.file()), place.entry.data(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            Outcome gone = failure(code, Direction::Writing);
            gone.name_changed = code == ENOENT;
            return gone;
        }
        if (open_file.st_dev != named.st_dev || open_file.st_ino != named.st_ino) {
            Outcome changed;
            changed.name_changed = true;
            return changed;
        }
        return ::unlinkat(descriptor_of(place.folder.file()), place.entry.data(), 0) == 0
                   ? Succeeded
                   : last_failure(Direction::Writing);
    }

    Outcome lock_for_writing(File file) override { return take_lock(file, F_WRLCK, Direction::Writing); }

    // Nothing is lost when it fails: the lock goes with the last descriptor
    // of the open file, at the latest.
    void unlock(File file) override { (void)take_lock(file, F_UNLCK, Direction::Writing); }

    // A read lock needs the file open for reading, as the input is.
    Outcome lock_for_reading(File file) override { return take_lock(file, F_RDLCK, Direction::Reading); }

    Outcome truncate(File file) override
    {
        // A file that is already empty is left alone: on ext4, truncating a file
        // to nothing makes its close wait for the whole output to be handed to
        // the disk (the safeguard for programs that rewrite a file in place),
        // which for an empty output is a tenth of a second per 200 MB for nothing.
        // A file seen holding bytes is emptied without looking again; one seen
        // empty is looked at again, as another run may have filled it since.
        if (seen_holding_bytes_.load() != descriptor_of(file)) {
            struct stat status {};
            if (::fstat(descriptor_of(file), &status) != 0) {
                return last_failure(Direction::Writing);
            }
            if (!S_ISREG(status.st_mode) || status.st_size == 0) {
                return Succeeded;
            }
        }
        int result = Failed;
        do {
            result = ::ftruncate(descriptor_of(file), 0);
        } while (result != 0 && errno == EINTR);
        return result == 0 ? Succeeded : last_failure(Direction::Writing);
    }

    Outcome read_at(File file, std::uint64_t offset, unsigned char* into, std::size_t capacity,
                    std::size_t& delivered) override
    {
        for (;;) {
            const ssize_t count = ::pread(descriptor_of(file), into, capacity, static_cast<off_t>(offset));
            if (count >= 0) {
                delivered = static_cast<std::size_t>(count);
                return Succeeded;
            }
            if (errno != EINTR) {
                return last_failure(Direction::Reading);
            }
        }
    }

    Outcome read_some(File file, unsigned char* into, std::size_t capacity, std::size_t& delivered) override
    {
        for (;;) {
            const ssize_t count = ::read(descriptor_of(file), into, capacity);
            if (count >= 0) {
                delivered = static_cast<std::size_t>(count);
                return Succeeded;
            }
            if (errno != EINTR) {
                return last_failure(Direction::Reading);
            }
        }
    }

    Outcome write_all(File file, const unsigned char* bytes, std::size_t count) override
    {
        while (count > 0) {
            const ssize_t stored = ::write(descriptor_of(file), bytes, count);
            if (stored < 0 && errno == EINTR) {
                continue;
            }
            if (stored < 0) {
                return last_failure(Direction::Writing);
            }
            if (stored == 0) {
                return {dos_error::DiskFull, 0, false};
            }
            bytes += stored;
            count -= static_cast<std::size_t>(stored);
        }
        return Succeeded;
    }

    Outcome close(File file, Direction direction) override
    {
        // Linux releases the descriptor even when close is interrupted, so an
        // EINTR is neither retried (that could close another file) nor a failure.
        forget_look(descriptor_of(file));
        if (::close(descriptor_of(file)) != 0 && errno != EINTR) {
            return last_failure(direction);
        }
        return Succeeded;
    }

    Outcome duplicate_standard(Direction direction, File& file) override
    {
        // Above the standard streams, as every descriptor the program opens.
        const int stream = direction == Direction::Reading ? StandardInput : StandardOutput;
        const int descriptor = ::fcntl(stream, F_DUPFD_CLOEXEC, FirstFreeDescriptor);
        if (descriptor < 0) {
            return last_failure(direction);
        }
        file = file_of(descriptor);
        return Succeeded;
    }

    Outcome set_modified(File file, const FileTime& time) override
    {
        std::array<struct timespec, 2> times{};
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(time.seconds);
        times[1].tv_nsec = static_cast<long>(time.nanoseconds);
        return ::futimens(descriptor_of(file), times.data()) == 0 ? Succeeded : last_failure(Direction::Writing);
    }

    Outcome expand(const char* pattern, NameVisitor& visit) override
    {
        visit.visit(pattern);
        return Succeeded;
    }

    // A POSIX name is bytes, whatever their encoding.
    unsigned list_code_page() override { return 0; }

    std::size_t utf8_from_code_page(unsigned /*code_page*/, const char* bytes, std::size_t count, char* text,
                                    std::size_t capacity) override
    {
        if (count >= capacity) {
            return capacity;
        }
        std::memcpy(text, bytes, count);
        text[count] = '\0';
        return count;
    }

    void describe_error(int system_code, char* text, std::size_t capacity) override
    {
        if (capacity == 0) {
            return;
        }
        text[0] = '\0';
        const char* message = message_of(::strerror_r(system_code, text, capacity), text);
        if (message != text) {
            std::strncpy(text, message, capacity - 1);
            text[capacity - 1] = '\0';
        }
    }

    // The helper thread and what it shares with the first.
    PosixThreads& threads() { return threads_; }

    void keep_placeholders(const Placeholders& made) { placeholders_ = made; }

    [[nodiscard]] bool is_placeholder(const FileIdentity& identity) const
    {
        return placeholders_.present && (identity == placeholders_.reading || identity == placeholders_.writing);
    }

private:
    // The descriptor last looked at, when it was a regular file holding bytes:
    // emptying it needs no second look, as such a file is emptied whatever
    // happened to it since.  The emptying may come on the second thread.
    std::atomic<int> seen_holding_bytes_{Failed};
    NameWalker names_{*this};
    PosixThreads threads_;
    Placeholders placeholders_;

    void note_look(int descriptor, const FileFacts& facts)
    {
        const bool holding_bytes = facts.kind == FileKind::Regular && facts.size > 0;
        seen_holding_bytes_.store(holding_bytes ? descriptor : Failed);
    }

    void forget_look(int descriptor)
    {
        int seen = descriptor;
        (void)seen_holding_bytes_.compare_exchange_strong(seen, Failed);
    }

    // The whole file locked, for writing alone or for reading with others.
    static Outcome take_lock(File file, short type, Direction direction)
    {
        struct flock whole {};
        whole.l_type = type;
        whole.l_whence = SEEK_SET;
        int result = Failed;
        do {
            result = ::fcntl(descriptor_of(file), LockCommand, &whole);
        } while (result != 0 && errno == EINTR);
        if (result == 0) {
            return Succeeded;
        }
        if (errno == EAGAIN || errno == EACCES) {
            return {dos_error::SharingViolation, errno, false};
        }
        // A file system without locks (some network ones) still takes the
        // file; only another holder of it is a reason to stop.
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) {
            return Succeeded;
        }
        return last_failure(direction);
    }

    static bool wait_again(int descriptor)
    {
        const int flags = ::fcntl(descriptor, F_GETFL);
        return flags != Failed && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }

    // Locks that belong to the open file, not the process, where the system
    // has them: a user's flock(1) around the run takes another kind of lock and
    // does not stand in its way.
#if defined(F_OFD_SETLK)
    static constexpr int LockCommand = F_OFD_SETLK;
#else
    static constexpr int LockCommand = F_SETLK;
#endif

    // The file opened, or the failure; changed and gone, the codes that mean
    // the name changed since it was looked at.
    static Outcome opened(int descriptor, File& file, int changed, int gone)
    {
        if (descriptor >= 0) {
            file = file_of(descriptor);
            return Succeeded;
        }
        const int error = errno;
        Outcome outcome = failure(error, Direction::Writing);
        outcome.name_changed = error == changed || error == gone;
        return outcome;
    }
};

PosixSystem posix_system;

}  // namespace

System& this_system()
{
    return posix_system;
}

Threads& this_threads()
{
    return posix_system.threads();
}

void keep_placeholders(const Placeholders& made)
{
    posix_system.keep_placeholders(made);
}

bool is_placeholder(const FileIdentity& identity)
{
    return posix_system.is_placeholder(identity);
}

}  // namespace quorvel::platform
