#pragma once

#include "driver/run_failure.h"
#include "input/byte_source.h"
#include "platform/platform.h"

#include <cstdint>

namespace quorvel {

// The input of one file's conversion, from its open to its close.  It is only
// ever read.  What is still open when the conversion gives up is closed when
// the owner goes: nothing read can be lost by that.
//
// A regular file that its first read delivers whole, in fewer bytes than were
// asked for, is at its end, and is not read again for the nothing that would
// come: a read of a regular file comes short only at its end, so whatever a
// further read found would have been added after the first, as it may be
// after any last read.  That is the one read of every small file of a batch;
// a longer file is read to the read that delivers nothing, one among many.
class InputFile final : public ByteSource {
public:
    explicit InputFile(platform::System& system) : system_(system) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&&) = delete;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Opens the named file as it is; a directory or a closed standard stream
    // is refused before anything else is touched.  A regular file is locked
    // against writers for as long as it is open, so that another run cannot
    // take it as its output meanwhile; one that a writer holds already is
    // refused, as its text may be half written.
    [[nodiscard]] RunFailure open(const char* name);
    // The same for standard input, as the shell gave it: a duplicate of it,
    // closed as any input, and not locked (a lock of the open file would
    // outlive the run while the shell holds the stream for more commands).
    [[nodiscard]] RunFailure open_standard();

    // What the open file is.
    [[nodiscard]] const platform::FileFacts& facts() const { return facts_; }

    BlockRead read_block(unsigned char* into, std::size_t capacity) override;

    [[nodiscard]] RunFailure close();

private:
    // What the open file is, and whether it may be read.
    [[nodiscard]] RunFailure stat_opened(const platform::Outcome& outcome);
    [[nodiscard]] RunFailure refuse_unreadable() const;
    [[nodiscard]] RunFailure lock() const;
    [[nodiscard]] bool names_a_folder(const char* name) const;

    platform::System& system_;
    platform::File file_{};
    bool open_ = false;
    // A duplicate of standard input.
    bool standard_ = false;
    platform::FileFacts facts_;
    bool read_before_ = false;
    bool at_end_ = false;
};

}  // namespace quorvel
