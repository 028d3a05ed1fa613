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
// A regular file that a short read has brought to the size it had at its look
// is at its end, and is not read again for the nothing that would come: a read
// of a regular file comes short only at its end, so whatever a further read
// found would have been added after the last one, as it may be after any.
class InputFile final : public ByteSource {
public:
    explicit InputFile(platform::System& system) : system_(system) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&&) = delete;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Opens the named file as it is; a directory or a closed standard stream
    // is refused before anything else is touched.
    [[nodiscard]] RunFailure open(const char* name);

    // What the open file is.
    [[nodiscard]] const platform::FileFacts& facts() const { return facts_; }

    BlockRead read_block(unsigned char* into, std::size_t capacity) override;

    [[nodiscard]] RunFailure close();

private:
    [[nodiscard]] RunFailure refuse_unreadable() const;

    static constexpr std::uint64_t Unsized = UINT64_MAX;

    platform::System& system_;
    platform::File file_{};
    bool open_ = false;
    platform::FileFacts facts_;
    // Of the bytes it held at the look, those not read yet; Unsized when its
    // size tells nothing (a pipe, a device, a file that grew).
    std::uint64_t unread_ = Unsized;
    bool at_end_ = false;
};

}  // namespace quorvel
