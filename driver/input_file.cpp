#include "driver/input_file.h"

#include "platform/dos_error.h"

namespace quorvel {

namespace dos_error = platform::dos_error;

InputFile::~InputFile()
{
    if (open_) {
        // Only reached when the conversion has already failed; the input
        // holds everything it held.
        (void)system_.close(file_, platform::Direction::Reading);
    }
}

RunFailure InputFile::open(const char* name)
{
    const platform::Outcome opened = system_.open_input(name, file_);
    if (opened.error == dos_error::AccessDenied && names_a_folder(name)) {
        return refusal(dos_error::AccessDenied, FailureSite::OpenInput, Reason::Directory);
    }
    return stat_opened(opened);
}

// Windows opens no folder as a file and says only "access denied": a look at
// the name tells the user why.  It grants nothing; the open has failed.
bool InputFile::names_a_folder(const char* name) const
{
    platform::FileFacts looked;
    return !system_.stat_name(name, looked).failed() && looked.kind == platform::FileKind::Directory;
}

RunFailure InputFile::open_standard()
{
    standard_ = true;
    return stat_opened(system_.duplicate_standard(platform::Direction::Reading, file_));
}

RunFailure InputFile::stat_opened(const platform::Outcome& outcome)
{
    const RunFailure opened = at_site(outcome, FailureSite::OpenInput);
    if (opened.failed()) {
        return opened;
    }
    open_ = true;
    const RunFailure looked = at_site(system_.stat(file_, facts_), FailureSite::OpenInput);
    if (looked.failed()) {
        return looked;
    }
    const RunFailure refused = refuse_unreadable();
    return refused.failed() ? refused : lock();
}

RunFailure InputFile::lock() const
{
    if (standard_ || facts_.kind != platform::FileKind::Regular) {
        return NoFailure;
    }
    const platform::Outcome locked = system_.lock_for_reading(file_);
    if (locked.error == dos_error::SharingViolation) {
        return refusal(dos_error::SharingViolation, FailureSite::OpenInput, Reason::AnotherRunWritingIt);
    }
    return at_site(locked, FailureSite::OpenInput);
}

RunFailure InputFile::refuse_unreadable() const
{
    if (facts_.placeholder) {
        return refusal(dos_error::InvalidHandle, FailureSite::OpenInput, Reason::ClosedStream);
    }
    if (facts_.kind == platform::FileKind::Directory) {
        return refusal(dos_error::AccessDenied, FailureSite::OpenInput, Reason::Directory);
    }
    return NoFailure;
}

BlockRead InputFile::read_block(unsigned char* into, std::size_t capacity)
{
    BlockRead read;
    if (at_end_) {
        return read;
    }
    // With a capacity of 4096, a regular file of 100 bytes that delivers 100 at once sets at_end_;
    // one of exactly 4096 fills the block and is read again.
    read.outcome = system_.read_some(file_, into, capacity, read.delivered);
    // Its size as looked at, whole: a file that grew or shrank since, or a
    // file of /proc that tells no size, is read on.
    at_end_ = !read_before_ && !read.outcome.failed() && facts_.kind == platform::FileKind::Regular &&
              read.delivered > 0 && read.delivered == facts_.size && read.delivered < capacity;
    read_before_ = true;
    return read;
}

RunFailure InputFile::close()
{
    // Cleared even if the close fails, so that the destructor does not close the same file twice.
    open_ = false;
    return at_site(system_.close(file_, platform::Direction::Reading), FailureSite::CloseInput);
}

}  // namespace quorvel
