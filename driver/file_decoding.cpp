#include "driver/file_decoding.h"

#include "decode/decode_text.h"
#include "decode/decoded_name.h"
#include "driver/body_files.h"
#include "driver/conversion.h"
#include "driver/decoding_lines.h"
#include "driver/file_conversion.h"
#include "driver/input_file.h"
#include "driver/output_name.h"
#include "platform/dos_error.h"

#include <cstring>
#include <optional>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

bool is_empty_file(const platform::FileFacts& facts)
{
    return facts.kind == platform::FileKind::Regular && facts.size == 0;
}

RunFailure open_input(UserStreams& streams, const DecodeJob& job, InputFile& input)
{
    const RunFailure opened = job.from_standard_input ? input.open_standard() : input.open(job.input_name);
    if (opened.failed()) {
        return opened;
    }
    if (streams.silence_if_one_of(input.facts()) && is_empty_file(input.facts())) {
        // "quorvel -d a.txt > a.txt": the shell emptied the text before the run.
        return refusal(dos_error::AccessDenied, FailureSite::OpenInput, Reason::EmptiedByRedirection);
    }
    return NoFailure;
}

struct Decoded {
    DecodeResult result;
    platform::Outcome read;
};

Decoded decode_open_input(UserStreams& streams, InputFile& input, BodyFiles& files, bool in_batch)
{
    // A batch shows the console on Ctrl-C for all its files.
    std::optional<ShownOnInterrupt> shown;
    if (!in_batch) {
        shown.emplace(streams.console());
    }
    InputReader reader(input, streams.console());
    Recoder recoder(streams.console());
    TextDecoding decoding(reader, recoder, files);
    Decoded decoded;
    decoded.result = decoding.run();
    decoded.read = reader.read_outcome();
    return decoded;
}

// Each body's name, in the input's folder, to the names; nothing written.
class NamesOnly final : public DecodedFiles {
public:
    NamesOnly(const char* input_name, DecodedNames& names) : input_name_(input_name), names_(names) {}

    bool begin_file(const BeginLine& begin, std::uint64_t /*line*/) override
    {
        if (!is_plain_file_name(begin.name, ThisSystemsNameRules)) {
            return true;
        }
        const std::size_t folder = file_name_start(input_name_, std::strlen(input_name_));
        FileName path;
        if (!path.assign(input_name_, folder) ||
            !path.append(reinterpret_cast<const char*>(begin.name.data), begin.name.size)) {
            return true;
        }
        room_ = names_.take(path.c_str(), path.size());
        return room_;
    }
    bool write_bytes(const unsigned char* /*bytes*/, std::size_t /*count*/) override { return true; }
    bool end_file() override { return true; }

    [[nodiscard]] bool room() const { return room_; }

private:
    const char* input_name_;
    DecodedNames& names_;
    bool room_ = true;
};

// What a pipe or a device holds is spent by one read: the look for its
// bodies' names would leave nothing for their decoding, which would wait for
// ever for a writer that has gone.
bool is_read_once(const platform::FileFacts& facts)
{
    return facts.kind == platform::FileKind::Pipe || facts.kind == platform::FileKind::CharacterDevice;
}

}  // namespace

NamesFound find_decoded_names(platform::System& system, const char* input_name, DecodedNames& names)
{
    // A FIFO is not even opened, as its open waits for a writer.  The look
    // can only refuse: the file opened is judged again.
    platform::FileFacts looked;
    if (!system.stat_name(input_name, looked).failed() && is_read_once(looked)) {
        return NamesFound::ReadOnce;
    }
    InputFile input(system);
    if (input.open(input_name).failed()) {
        return NamesFound::All;
    }
    if (is_read_once(input.facts())) {
        return NamesFound::ReadOnce;
    }
    NoConsoleOutput nothing;
    Console silent(nothing);
    NamesOnly found(input_name, names);
    InputReader reader(input);
    Recoder recoder(silent);
    TextDecoding decoding(reader, recoder, found);
    (void)decoding.run();
    return found.room() ? NamesFound::All : NamesFound::NoRoom;
}

RunFailure decode_file(platform::System& system, UserStreams& streams, const DecodeJob& job, RunSettings& settings)
{
    if (job.to_standard_output) {
        // Standard output is the output, whatever the shell made of it: not
        // even a report may land there.
        streams.console().silence();
    }
    InputFile input(system);
    const RunFailure opened = open_input(streams, job, input);
    if (opened.failed()) {
        // Nothing has gone out yet: the names are looked at, without opening,
        // before the first console byte.  A batch has looked at them all.
        if (!job.in_batch) {
            streams.silence_if_named(job.from_standard_input ? nullptr : job.input_name);
            streams.silence_if_named(job.to_standard_output ? nullptr : job.output_name);
        }
        streams.tell_failure(opened, job.input_name);
        return opened;
    }
    BodyFiles files(system, streams, job, input.facts(), settings);
    const Decoded decoded = decode_open_input(streams, input, files, job.in_batch);
    files.before_wait();
    switch (decoded.result.stop) {
    case DecodeStop::Decoded: {
        const RunFailure closed = input.close();
        if (closed.failed()) {
            streams.tell_failure(closed, job.input_name);
        }
        return closed;
    }
    case DecodeStop::Damaged: {
        const RunFailure damaged = refusal(dos_error::InvalidData, FailureSite::ReadInput, Reason::None);
        const RunFailure failure = files.give_up(damaged);
        streams.show_report(failure);
        tell_damage(streams, job.input_name, decoded.result.damage);
        return failure;
    }
    case DecodeStop::ReadFailed: {
        const RunFailure failure = files.give_up(at_site(decoded.read, FailureSite::ReadInput));
        streams.tell_failure(failure, job.input_name);
        return failure;
    }
    case DecodeStop::FilesFailed:
        break;
    }
    const RunFailure failure = files.give_up(files.failure());
    files.tell_failure();
    return failure;
}

}  // namespace quorvel
