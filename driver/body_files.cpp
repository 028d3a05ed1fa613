#include "driver/body_files.h"

#include "decode/decoded_name.h"
#include "driver/decoding_lines.h"
#include "driver/file_conversion.h"
#include "platform/dos_error.h"

#include <cstring>
#include <string_view>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

// Where a name without a folder is.
constexpr char CurrentFolder[] = ".";

// A name read from a text, as standard error names it: a name like any
// other, whose bytes that would act on the terminal the streams escape.
std::string_view name_text(const LineText& name)
{
    return {reinterpret_cast<const char*>(name.data()), name.size()};
}

}  // namespace

bool BodyFiles::name_file(const BeginLine& begin, std::uint64_t line)
{
    name_.assign(begin.name.data, begin.name.size);
    if (bodies_ == 0) {
        first_name_ = name_;
    }
    if (job_.output_name != nullptr) {
        if (bodies_ > 0) {
            return refuse(BodyRefusal::SecondBody, dos_error::InvalidParameter, line);
        }
        return path_.assign(job_.output_name, std::strlen(job_.output_name)) ||
               fail(refusal(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong));
    }
    if (!is_plain_file_name(begin.name, ThisSystemsNameRules)) {
        return refuse(BodyRefusal::NameNotPlain, dos_error::AccessDenied, line);
    }
    // In the input's folder, whatever folder the run is in.
    const std::size_t folder =
        job_.from_standard_input ? 0 : file_name_start(job_.input_name, std::strlen(job_.input_name));
    if (!is_file_of_its_folder(folder)) {
        return refuse(BodyRefusal::NoFolder, dos_error::AccessDenied, line);
    }
    const bool fits = path_.assign(job_.input_name, folder) &&
                      path_.append(reinterpret_cast<const char*>(begin.name.data), begin.name.size);
    if (!fits) {
        return fail(refusal(dos_error::PathNotFound, FailureSite::CreateOutput, Reason::NameTooLong));
    }
    // The batch checked the names it read before its first file; this read
    // may find another text, whose file could be any other of the batch.
    if (job_.approved != nullptr && !job_.approved->approves(bodies_, path_.c_str())) {
        return refuse(BodyRefusal::NotChecked, dos_error::AccessDenied, line);
    }
    return true;
}

// "/dev/stdin", "/dev/fd/3" or "/dev/tty" name a stream or a device, whose
// text is no file of /dev: beside it, a name from the text would make an
// entry among the system's devices.  A file of the folder is a regular file
// or a FIFO on the folder's own volume; a pipe, a device, or a file that a
// link reaches on another volume is none.  A folder that cannot be looked at
// tells nothing, and refuses the new file itself if it must.
bool BodyFiles::is_file_of_its_folder(std::size_t folder) const
{
    const bool file = input_.kind == platform::FileKind::Regular || input_.kind == platform::FileKind::Pipe;
    if (!file || !input_.has_identity) {
        return false;
    }
    FileName folder_name;
    const bool named = folder == 0 ? folder_name.assign(CurrentFolder, std::strlen(CurrentFolder))
                                   : folder_name.assign(job_.input_name, folder);
    platform::FileFacts facts;
    if (!named || system_.stat_name(folder_name.c_str(), facts).failed() || !facts.has_identity) {
        return true;
    }
    return facts.identity.volume == input_.identity.volume;
}

// Opened as a conversion's output is, and then never one that holds bytes
// unless -f: judged on the file opened and locked, not on a look before.
RunFailure BodyFiles::open_file(const BeginLine& begin)
{
    output_.emplace(system_);
    OutputFile& output = *output_;
    platform::FileFacts model = input_;
    model.permissions = decoded_permissions(begin.mode);
    const RunFailure opened =
        job_.to_standard_output ? output.open_standard(input_) : output.open(path_.c_str(), model);
    if (opened.failed()) {
        return opened;
    }
    streams_.silence_if_one_of(output.facts());
    if (job_.keep_date) {
        output.keep_date_of(input_);
    }
    const RunFailure locked = output.lock();
    if (locked.failed()) {
        return locked;
    }
    // Out of a batch, which knows its outputs by their names, a body's file
    // is told from the earlier bodies' by what it is.
    if (job_.earlier != nullptr && !job_.in_batch && output.made_new()) {
        const RunFailure identified = output.identify_made();
        if (identified.failed()) {
            return identified;
        }
    }
    if (job_.earlier != nullptr && !job_.earlier->admits(bodies_, output.facts(), output.made_new())) {
        return refusal(dos_error::AccessDenied, FailureSite::CreateOutput, Reason::EarlierOutput);
    }
    return output.refuse_replacing_any(job_.force);
}

RunFailure BodyFiles::start_writing()
{
    if (on_second_thread(input_, output_->facts(), settings_)) {
        thread_.emplace(*output_, *settings_.threads);
        if (ledger_.start_writing_on(*thread_)) {
            return NoFailure;
        }
        thread_.reset();
    }
    return output_->truncate();
}

ByteSink& BodyFiles::sink()
{
    if (thread_.has_value()) {
        return *thread_;
    }
    return *output_;
}

bool BodyFiles::begin_file(const BeginLine& begin, std::uint64_t line)
{
    if (!name_file(begin, line)) {
        return false;
    }
    before_wait();
    const RunFailure opened = open_file(begin);
    if (opened.failed()) {
        return fail(opened);
    }
    const RunFailure started = start_writing();
    return !started.failed() || fail(started);
}

bool BodyFiles::write_bytes(const unsigned char* bytes, std::size_t count)
{
    ledger_.before_block();
    const RunFailure written = sink().write_block(bytes, count);
    return !written.failed() || fail(written);
}

// Once a second thread, if one writes the file, has stored all it was handed.
// A write of its that failed leaves the file to give_up, which removes it, as
// it removes a file whose write failed on this thread.
bool BodyFiles::end_file()
{
    const RunFailure stored = ledger_.stop_thread(NoFailure);
    thread_.reset();
    if (stored.failed()) {
        return fail(stored);
    }
    before_wait();
    const RunFailure closed = output_->close();
    output_.reset();
    ++bodies_;
    return !closed.failed() || fail(closed);
}

// What a second thread still holds is stored, or its failure told, before
// the file goes.
RunFailure BodyFiles::give_up(const RunFailure& stopped)
{
    const RunFailure told = ledger_.stop_thread(stopped);
    thread_.reset();
    if (!output_.has_value()) {
        return told;
    }
    const RunFailure removed = output_->remove_made();
    output_.reset();
    return first_failure(told, removed);
}

void BodyFiles::tell_refusal()
{
    streams_.show_report(failure_);
    if (refusal_ == BodyRefusal::NameNotPlain) {
        tell_name_not_plain(streams_, job_.input_name, name_text(name_));
        return;
    }
    if (refusal_ == BodyRefusal::NoFolder) {
        tell_no_folder(streams_, job_.input_name);
        return;
    }
    if (refusal_ == BodyRefusal::NotChecked) {
        tell_body_not_checked(streams_, job_.input_name, refusal_line_, name_text(name_));
        return;
    }
    tell_second_body(streams_, job_.input_name, refusal_line_, name_text(name_), name_text(first_name_));
}

void BodyFiles::tell_failure()
{
    if (refusal_ != BodyRefusal::None) {
        tell_refusal();
        return;
    }
    const bool of_output = failure_.site != FailureSite::ReadInput && failure_.site != FailureSite::OpenInput &&
                           failure_.site != FailureSite::CloseInput && path_.size() > 0;
    streams_.tell_failure(failure_, of_output ? file_name() : job_.input_name, of_output ? job_.input_name : nullptr);
}

}  // namespace quorvel
