#include "driver/batch.h"

#include "common/user_words.h"
#include "driver/batch_check.h"
#include "driver/batch_list.h"
#include "driver/console_pace.h"
#include "driver/file_conversion.h"
#include "driver/file_decoding.h"
#include "driver/output_name.h"
#include "platform/dos_error.h"
#include "platform/threads.h"

#include <cstring>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

// Standard output or error sent into any file of the batch would change it
// while, or after, it is converted.  An input that such a stream emptied
// ("quorvel --each a.txt b.txt > b.txt") stops the whole batch before its
// first file, as it stops a single run: the first such input, or null, and
// its refusal.
const char* admit_batch_files(UserStreams& streams, const BatchList& list, RunFailure& refused)
{
    const char* emptied = nullptr;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const Entry& entry = list.at(index);
        for (const FileKey* key : {&entry.input_key, &entry.output_key}) {
            if (key->known && key->name == nullptr) {
                platform::FileFacts facts;
                facts.kind = key->empty ? platform::FileKind::Regular : platform::FileKind::Other;
                facts.has_identity = true;
                facts.identity = key->identity;
                const RunFailure admitted = streams.admit_read(facts);
                const bool input = key == &entry.input_key;
                if (input && admitted.failed() && emptied == nullptr) {
                    emptied = list.input_of(entry);
                    refused = admitted;
                }
            }
        }
    }
    return emptied;
}

// The list could not be made: before its failure is told, the console and
// standard error are kept out of every file the batch names, which a stream
// may have been sent into ("quorvel --files-from L A.TXT >> A.TXT"), and out
// of their outputs.
void silence_if_named_in_batch(UserStreams& streams, const BatchList& list, const BatchRequest& request)
{
    FileName derived;
    CommandLineNames typed = request.names;
    for (const char* name = typed.next(); name != nullptr; name = typed.next()) {
        streams.silence_if_named(name);
        streams.silence_if_named(derive_output_name(name, derived) ? derived.c_str() : nullptr);
    }
    for (std::size_t index = 0; index < list.entries(); ++index) {
        const char* name = list.input_of(list.at(index));
        streams.silence_if_named(name);
        streams.silence_if_named(derive_output_name(name, derived) ? derived.c_str() : nullptr);
    }
}

// One file of the batch.
FileJob job_of(const BatchList& list, const Entry& entry, const BatchRequest& request)
{
    FileJob job{list.input_of(entry), list.output_of(entry), true};
    job.keep_date = request.keep_date;
    job.force = request.force;
    return job;
}

// The names the look at an entry's input found for its bodies, which the
// batch checked: the entry's own output, then its further bodies'.  The
// text is read again to be decoded, and may have changed meanwhile.
class CheckedBodies final : public ApprovedBodies {
public:
    CheckedBodies(const BatchList& list, const Entry& entry) : list_(list), entry_(entry) {}

    [[nodiscard]] bool approves(std::size_t body, const char* name) const override
    {
        if (body >= entry_.bodies) {
            return false;
        }
        const Entry& checked = body == 0 ? entry_ : list_.at(entry_.further_bodies + body - 1);
        return std::strcmp(list_.output_of(checked), name) == 0;
    }

private:
    const BatchList& list_;
    const Entry& entry_;
};

// The outputs the batch's files opened, kept in their entries as each file
// comes.  A later output is compared with them only when it was there before
// its open and is not the file the batch's comparison saw at its name: only
// a link that led nowhere then, or a file put there since, can reach one, so
// a batch of new outputs, or one that replaces its own, compares none.  A
// file made new is known by its name alone (its identity is not asked for
// at the make), and looked at by it then.
class WrittenOutputs final : public EarlierOutputs {
public:
    WrittenOutputs(platform::System& system, BatchList& list) : system_(system), list_(list) {}

    // The entry whose file is converted or decoded now.
    void start(std::size_t entry) { current_ = entry; }

    bool admits(std::size_t body, const platform::FileFacts& opened, bool made_new) override
    {
        Entry* const entry = entry_of_body(body);
        const FileKey* const looked = entry != nullptr ? &entry->output_key : nullptr;
        const bool compared = looked != nullptr && looked->known && looked->name == nullptr && opened.has_identity &&
                              looked->identity == opened.identity;
        if (!made_new && !compared && opened.has_identity && written_by_another(entry, opened.identity)) {
            return false;
        }
        if (entry != nullptr) {
            entry->wrote = true;
            entry->written_known = opened.has_identity;
            entry->written = opened.identity;
        }
        return true;
    }

private:
    // The entry of the body-th body of the current entry's text (the entry
    // itself for a conversion's output), or null past the bodies the batch
    // checked.
    Entry* entry_of_body(std::size_t body)
    {
        Entry& entry = list_.at(current_);
        if (body == 0) {
            return &entry;
        }
        return body < entry.bodies ? &list_.at(entry.further_bodies + body - 1) : nullptr;
    }

    [[nodiscard]] bool is_written(const Entry& entry, const platform::FileIdentity& identity) const
    {
        if (entry.written_known) {
            return entry.written == identity;
        }
        platform::FileFacts facts;
        return !system_.stat_name(list_.output_of(entry), facts).failed() && facts.has_identity &&
               facts.identity == identity;
    }

    [[nodiscard]] bool written_by_another(const Entry* own, const platform::FileIdentity& identity) const
    {
        for (std::size_t index = 0; index < list_.entries(); ++index) {
            const Entry& other = list_.at(index);
            if (&other != own && other.wrote && is_written(other, identity)) {
                return true;
            }
        }
        return false;
    }

    platform::System& system_;
    BatchList& list_;
    std::size_t current_ = 0;
};

// One file of a decoding batch: each body to its own name, the one the batch
// checked.
DecodeJob decode_job_of(const BatchList& list, const Entry& entry, const BatchRequest& request,
                        const ApprovedBodies& checked)
{
    DecodeJob job;
    job.input_name = list.input_of(entry);
    job.keep_date = request.keep_date;
    job.force = request.force;
    job.in_batch = true;
    job.approved = &checked;
    return job;
}

// The place the output's look in the held folder found, found again; false:
// the folder does not hold the output, or the place is not found.
bool found_at_looked_place(platform::OutputPlaces& places, HeldFolder& held, Entry& entry, const char* output,
                           platform::OutputPlace& place)
{
    std::size_t start = 0;
    return held.find_entry(output, start) &&
           !places.find_output_from(held.folder(), output + start, entry.look, place).failed();
}

int convert_entries(platform::System& system, UserStreams& streams, BatchList& list, HeldFolder& held,
                    const BatchRequest& request)
{
    Console& console = streams.console();
    int status = 0;
    // Small files leave their lines held: they go out when the console is
    // full, or when a pace has passed since the last went out.
    ConsolePace pace;
    WrittenOutputs written(system, list);
    for (std::size_t index = 0; index < list.entries(); ++index) {
        Entry& entry = list.at(index);
        if (entry.further_body) {
            continue;
        }
        written.start(index);
        const char* input = list.input_of(entry);
        streams.show_name(input);
        console.show(BatchNameEnd);
        FileResult result;
        if (entry.left_out) {
            console.show(LeftOutText);
            streams.show_name(list.input_of(list.at(entry.output_of)));
        } else if (request.decode && entry.read_once) {
            // Not opened again: a second open of a FIFO waits for a writer.
            result.failure = refusal(dos_error::AccessDenied, FailureSite::OpenInput, Reason::ReadOnceInBatch);
            streams.tell_failure(result.failure, input);
        } else if (request.decode && !entry.unmatched) {
            const CheckedBodies checked(list, entry);
            DecodeJob job = decode_job_of(list, entry, request, checked);
            job.earlier = &written;
            result.failure = decode_file(system, streams, job, request.settings);
        } else if (entry.unmatched) {
            result.failure = entry.search.failed()
                                 ? at_site(entry.search, FailureSite::OpenInput)
                                 : refusal(dos_error::FileNotFound, FailureSite::OpenInput, Reason::NoMatch);
            streams.tell_failure(result.failure, input);
        } else {
            // One file, at the place its output's look in the held folder
            // found, when that look was kept.
            FileJob job = job_of(list, entry, request);
            job.earlier = &written;
            if (entry.look.kept && !found_at_looked_place(system, held, entry, job.output_name, job.found.emplace())) {
                job.found.reset();
            }
            result = convert_file(system, streams, job, request.settings);
        }
        if (!result.failure.failed()) {
            console.show(AfterProgress);
            tell_if_without_header(streams, result, input);
        } else if (status == 0) {
            status = result.failure.error;
        }
        if (pace.due()) {
            console.write_out();
        }
    }
    return status;
}

}  // namespace

int convert_each(platform::System& system, UserStreams& streams, const BatchRequest& request)
{
    Console& console = streams.console();
    console.show(BannerText);
    BatchList list(request.settings.reallocate_batch_list);
    bool list_named_none = false;
    const ListFailure failure = make_list(system, streams, list, request, list_named_none);
    if (failure.status != 0) {
        silence_if_named_in_batch(streams, list, request);
        const char* const told = !failure.of_list_file              ? BatchName
                                 : is_standard_stream(request.list) ? StandardInputName
                                                                    : request.list;
        if (failure.read.failed()) {
            streams.tell_failure(failure.read, told);
        } else {
            console.write_out();
            tell_list_failure(streams, told, failure);
        }
        return failure.status;
    }
    HeldFolder held(system);
    stat_files(system, list, held);
    RunFailure emptied;
    const char* const emptied_input = admit_batch_files(streams, list, emptied);
    console.write_out();
    if (emptied_input != nullptr) {
        streams.tell_failure(emptied, emptied_input);
        return emptied.error;
    }
    // As an empty find is no failure, a list that names no file is none: it
    // is said, and the batch goes on with the other files, if any.
    if (list_named_none) {
        streams.tell_error_line({{is_standard_stream(request.list) ? StandardInputName : request.list, true},
                                 {ListNamesNoFileWords, false}});
    }
    const char* const list_name = request.list == nullptr || is_standard_stream(request.list) ? nullptr : request.list;
    const bool collides = batch_collides(streams, list);
    if (output_replaces_list(streams, list, list_name) || collides) {
        return dos_error::AccessDenied;
    }
    // Standard output is none of the batch's files: Ctrl-C may show what the
    // console holds, between files too.
    const ShownOnInterrupt shown(console);
    return convert_entries(system, streams, list, held, request);
}

}  // namespace quorvel
