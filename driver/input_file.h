#pragma once

#include "driver/run_failure.h"
#include "input/byte_source.h"
#include "platform/platform.h"

namespace quorvel {

// The input of one file's conversion, from its open to its close.  It is only
// ever read.  What is still open when the conversion gives up is closed when
// the owner goes: nothing read can be lost by that.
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

    platform::System& system_;
    platform::File file_{};
    bool open_ = false;
    platform::FileFacts facts_;
};

}  // namespace quorvel
