#include "driver/output_file.h"

#include "platform/dos_error.h"

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

// A name that a racing run keeps turning from missing into present and back;
// past this many turns the output is refused.
constexpr int OpenAttempts = 8;

bool refuse(RunFailure& failure, int error, Reason reason)
{
    failure.record(error, FailureSite::CreateOutput, reason);
    return false;
}

bool is_input(const platform::FileFacts& facts, const platform::FileFacts& input)
{
    return facts.has_identity && input.has_identity && facts.identity == input.identity;
}

// What the name leads to now, before anything is opened: the input, or an
// entry that must not be written, ends it here.
bool may_open(const platform::OutputPlace& place, const platform::FileFacts& input, RunFailure& failure)
{
    switch (place.kind) {
    case platform::EntryKind::DanglingLink:
        return refuse(failure, dos_error::AccessDenied, Reason::DanglingLink);
    case platform::EntryKind::Foreign:
        return refuse(failure, dos_error::AccessDenied, Reason::ForeignEntry);
    case platform::EntryKind::Present:
        return !is_input(place.facts, input) || refuse(failure, dos_error::AccessDenied, Reason::WouldOverwriteInput);
    case platform::EntryKind::Missing:
        return true;
    }
    return refuse(failure, dos_error::AccessDenied, Reason::ForeignEntry);
}

// One look and one open: false with changed set when the name changed between
// them and may be looked at again.
bool open_once(platform::System& system, const char* name, const platform::FileFacts& input_facts,
               platform::File& output, bool& changed, bool& created, RunFailure& failure)
{
    platform::OutputPlace place;
    const platform::Outcome found = system.find_output(name, place);
    if (found.failed()) {
        changed = found.name_changed;
        if (!changed) {
            failure.record(found, FailureSite::CreateOutput);
        }
        return false;
    }
    if (!may_open(place, input_facts, failure)) {
        system.leave(place);
        return false;
    }
    created = place.kind == platform::EntryKind::Missing;
    const platform::Outcome opened =
        created ? system.create_new(place, input_facts, output) : system.open_existing(place, output);
    system.leave(place);
    changed = opened.name_changed;
    if (!changed) {
        failure.record(opened, FailureSite::CreateOutput);
    }
    return !opened.failed();
}

// The file opened may not be the one looked at, if its name changed between:
// it is checked again before anything is written to it.
bool check_opened(const platform::FileFacts& facts, const platform::FileFacts& input, RunFailure& failure)
{
    if (facts.placeholder) {
        return refuse(failure, dos_error::InvalidHandle, Reason::ClosedStream);
    }
    if (is_input(facts, input)) {
        return refuse(failure, dos_error::AccessDenied, Reason::WouldOverwriteInput);
    }
    return true;
}

}  // namespace

bool open_output_file(platform::System& system, const char* name, const platform::FileFacts& input_facts,
                      platform::File& output, platform::FileFacts& facts, bool& created, RunFailure& failure)
{
    bool opened = false;
    for (int attempt = 0; attempt < OpenAttempts && !opened && !failure.failed(); ++attempt) {
        bool changed = false;
        opened = open_once(system, name, input_facts, output, changed, created, failure);
        if (!opened && !changed) {
            return false;
        }
    }
    if (!opened) {
        return refuse(failure, dos_error::AccessDenied, Reason::NameKeepsChanging);
    }
    if (created) {
        // Made just now, exclusively, in the folder that was looked at: a new
        // file, empty, which can be neither the input nor a standard stream.
        facts = {};
        facts.kind = platform::FileKind::Regular;
        return true;
    }
    failure.record(system.look_at(output, facts), FailureSite::CreateOutput);
    if (failure.failed() || !check_opened(facts, input_facts, failure)) {
        // Only opened, nothing written: there is nothing to lose in closing it.
        (void)system.close(output, platform::Direction::Writing);
        return false;
    }
    return true;
}

bool lock_output_file(platform::System& system, platform::File output, const platform::FileFacts& facts,
                      RunFailure& failure)
{
    // A FIFO or a device is written as it is: neither taken nor emptied.
    if (facts.kind != platform::FileKind::Regular) {
        return true;
    }
    const platform::Outcome locked = system.lock(output);
    if (locked.error == dos_error::SharingViolation) {
        return refuse(failure, dos_error::SharingViolation, Reason::AnotherRunWritingIt);
    }
    failure.record(locked, FailureSite::CreateOutput);
    return !failure.failed();
}

bool empty_output_file(platform::System& system, platform::File output, RunFailure& failure)
{
    failure.record(system.empty(output), FailureSite::CreateOutput);
    return !failure.failed();
}

}  // namespace quorvel
