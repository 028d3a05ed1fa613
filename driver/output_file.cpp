#include "driver/output_file.h"

#include "common/block_size.h"
#include "driver/existing_text.h"
#include "driver/output_refusals.h"
#include "platform/dos_error.h"

#include <cstdint>
#include <utility>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

// A name that a racing run keeps turning from missing into present and back;
// past this many turns the output is refused.
constexpr int OpenAttempts = 8;

RunFailure refused(int error, Reason reason)
{
    return refusal(error, FailureSite::CreateOutput, reason);
}

// The existing output's bytes, by offset, up to the look's limit: the file's
// next write still goes to its start.
class ExistingBytes final : public ByteSource {
public:
    ExistingBytes(platform::Files& files, platform::File file) : files_(files), file_(file) {}

    BlockRead read_block(unsigned char* into, std::size_t capacity) override
    {
        BlockRead read;
        const std::uint64_t left = ExistingTextLookLimit - offset_;
        const std::size_t asked = left < capacity ? static_cast<std::size_t>(left) : capacity;
        if (asked == 0) {
            return read;
        }
        read.outcome = files_.read_at(file_, offset_, into, asked, read.delivered);
        offset_ += read.delivered;
        return read;
    }

private:
    platform::Files& files_;
    platform::File file_;
    std::uint64_t offset_ = 0;
};

}  // namespace

OutputFile::~OutputFile()
{
    if (open_) {
        unlock_standard();
        (void)system_.close(file_, platform::Direction::Writing);
    }
    // Closed whole or given up, the conversion is over: an interrupt from now
    // on, during the next file of a batch or at the run's end, leaves it.
    keep_made_file();
}

void OutputFile::keep_made_file()
{
    if (removed_on_interrupt_) {
        removed_on_interrupt_ = false;
        system_.keep_on_interrupt();
    }
}

RunFailure OutputFile::open_once(const char* name, const platform::FileFacts& input, bool& changed)
{
    const platform::Outcome found = system_.find_output(name, place_);
    changed = found.name_changed;
    if (found.failed()) {
        return at_site(found, FailureSite::CreateOutput);
    }
    return open_at_place(input, changed);
}

RunFailure OutputFile::open_at_place(const platform::FileFacts& input, bool& changed)
{
    changed = false;
    const RunFailure refused_place = refusal_of_place(place_, input);
    if (refused_place.failed()) {
        return refused_place;
    }
    created_ = place_.kind == platform::EntryKind::Missing;
    const platform::Outcome opened = created_ ? system_.create_new(place_, input, file_) : open_existing();
    changed = opened.name_changed;
    open_ = !opened.failed();
    if (open_ && created_) {
        removed_on_interrupt_ = true;
        system_.remove_on_interrupt(place_, file_);
    }
    return at_site(opened, FailureSite::CreateOutput);
}

// A regular file is opened for reading too, so that its first block can be
// looked at before it is emptied; one that may only be written (or, on
// Windows, only reached through standard output's way in) is opened for
// writing alone, and is not looked at.
platform::Outcome OutputFile::open_existing()
{
    readable_ = place_.facts.kind == platform::FileKind::Regular;
    if (readable_) {
        const platform::Outcome opened = system_.open_existing(place_, platform::Access::ReadingAndWriting, file_);
        const bool refused_reading =
            opened.error == dos_error::AccessDenied || opened.error == dos_error::SharingViolation;
        if (!refused_reading || opened.name_changed) {
            return opened;
        }
        readable_ = false;
    }
    return system_.open_existing(place_, platform::Access::Writing, file_);
}

// The file opened may not be the one looked at, if its name changed between:
// it is judged by what it is before anything is written to it.
RunFailure OutputFile::check_opened(const platform::FileFacts& input, const platform::OutputPlace* looked,
                                    bool& look_again)
{
    look_again = false;
    const RunFailure looked_at = at_site(system_.stat(file_, facts_), FailureSite::CreateOutput);
    if (looked_at.failed()) {
        return looked_at;
    }
    return refusal_of_opened(facts_, input, looked, look_again);
}

void OutputFile::close_unjudged()
{
    open_ = false;
    // Nothing was written to it: nothing to lose in closing it.
    (void)system_.close(file_, platform::Direction::Writing);
}

RunFailure OutputFile::open(const char* name, const platform::FileFacts& input)
{
    return open_by_looks(name, input, false);
}

RunFailure OutputFile::open(const char* name, const platform::FileFacts& input,
                            std::optional<platform::OutputPlace>& found)
{
    if (!found) {
        return open_by_looks(name, input, false);
    }
    place_ = std::move(*found);
    found.reset();
    return open_by_looks(name, input, true);
}

// Each attempt but a first at the caller's place looks at the name again.
RunFailure OutputFile::open_by_looks(const char* name, const platform::FileFacts& input, bool at_found)
{
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        bool changed = false;
        const RunFailure opened =
            attempt == 0 && at_found ? open_at_place(input, changed) : open_once(name, input, changed);
        if (changed) {
            continue;
        }
        if (opened.failed()) {
            return opened;
        }
        if (!created_) {
            const RunFailure judged = check_opened(input, &place_, changed);
            if (!changed) {
                return judged;
            }
            close_unjudged();
            continue;
        }
        // Made just now, exclusively, in the folder that was looked at: a new
        // file, empty, which can be neither the input nor a standard stream.
        facts_ = {};
        facts_.kind = platform::FileKind::Regular;
        return NoFailure;
    }
    return refused(dos_error::AccessDenied, Reason::NameKeepsChanging);
}

RunFailure OutputFile::open_standard(const platform::FileFacts& input)
{
    const RunFailure opened =
        at_site(system_.duplicate_standard(platform::Direction::Writing, file_), FailureSite::CreateOutput);
    if (opened.failed()) {
        return opened;
    }
    open_ = true;
    standard_ = true;
    bool look_again = false;
    return check_opened(input, nullptr, look_again);
}

void OutputFile::keep_date_of(const platform::FileFacts& input)
{
    keep_date_ = input.kind == platform::FileKind::Regular;
    date_ = input.modified;
}

RunFailure OutputFile::identify_made()
{
    platform::FileFacts made;
    const RunFailure looked = at_site(system_.stat(file_, made), FailureSite::CreateOutput);
    if (looked.failed()) {
        return looked;
    }
    facts_.has_identity = made.has_identity;
    facts_.identity = made.identity;
    return NoFailure;
}

// Standard output too, when the shell sent it into a file: another run may be
// reading that file as its input ("quorvel a.txt - >> b.txt").
RunFailure OutputFile::lock()
{
    if (facts_.kind != platform::FileKind::Regular) {
        return NoFailure;
    }
    const platform::Outcome locked = system_.lock_for_writing(file_);
    if (locked.error == dos_error::SharingViolation) {
        // A file made just now and locked by another before this run could
        // (a second run on the name at once) is that run's, which writes it:
        // neither giving up nor an interrupt may remove it.
        keep_made_file();
        return refused(dos_error::SharingViolation, Reason::AnotherRunWritingIt);
    }
    locked_standard_ = standard_ && !locked.failed();
    return at_site(locked, FailureSite::CreateOutput);
}

void OutputFile::unlock_standard()
{
    if (locked_standard_) {
        locked_standard_ = false;
        system_.unlock(file_);
    }
}

// Forced, made by this run, standard output, no regular file, or empty:
// nothing in it could be lost, or the user said it may be.
bool OutputFile::replaced_without_a_look(bool force) const
{
    return force || created_ || standard_ || facts_.kind != platform::FileKind::Regular || facts_.size == 0;
}

RunFailure OutputFile::refuse_replacing(bool force)
{
    if (replaced_without_a_look(force)) {
        return NoFailure;
    }
    if (!readable_) {
        return refused(dos_error::AccessDenied, Reason::UnreadableOutput);
    }
    ExistingBytes bytes(system_, file_);
    platform::Outcome read;
    const ExistingText text = look_at_existing_text(bytes, read);
    if (read.failed()) {
        return at_site(read, FailureSite::CreateOutput);
    }
    switch (text) {
    case ExistingText::Uuencode:
        return NoFailure;
    case ExistingText::Uutool:
        return refused(dos_error::AccessDenied, Reason::UutoolText);
    case ExistingText::Other:
        break;
    }
    return refused(dos_error::AccessDenied, Reason::NoUuencodeText);
}

RunFailure OutputFile::refuse_replacing_any(bool force) const
{
    if (replaced_without_a_look(force)) {
        return NoFailure;
    }
    return refused(dos_error::AccessDenied, Reason::WouldReplaceFile);
}

RunFailure OutputFile::truncate()
{
    return created_ || standard_ ? NoFailure : at_site(system_.truncate(file_), FailureSite::CreateOutput);
}

RunFailure OutputFile::remove_made()
{
    if (!open_ || !removed_on_interrupt_) {
        return NoFailure;
    }
    const RunFailure removed = at_site(system_.remove_new(place_, file_), FailureSite::CloseOutput);
    open_ = false;
    const RunFailure closed = at_site(system_.close(file_, platform::Direction::Writing), FailureSite::CloseOutput);
    keep_made_file();
    return first_failure(removed, closed);
}

RunFailure OutputFile::write_block(const unsigned char* bytes, std::size_t count)
{
    return at_site(system_.write_all(file_, bytes, count), FailureSite::WriteOutput);
}

RunFailure OutputFile::set_date()
{
    if (!keep_date_ || standard_ || facts_.kind != platform::FileKind::Regular) {
        return NoFailure;
    }
    const platform::Outcome set = system_.set_modified(file_, date_);
    return set.failed() ? RunFailure{set.error, set.system_code, FailureSite::CloseOutput, Reason::DateNotKept}
                        : NoFailure;
}

// The date is set after the last write, which would change it, and before
// the close; the file is closed whether it could be set or not.
RunFailure OutputFile::close()
{
    const RunFailure dated = set_date();
    unlock_standard();
    open_ = false;
    const RunFailure closed = at_site(system_.close(file_, platform::Direction::Writing), FailureSite::CloseOutput);
    return first_failure(dated, closed);
}

}  // namespace quorvel
