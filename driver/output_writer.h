#pragma once

#include "common/block_size.h"
#include "common/line_text.h"
#include "driver/byte_sink.h"
#include "driver/dot_ledger.h"

#include <array>
#include <cstddef>

namespace quorvel {

inline constexpr unsigned char DosLineEnd[] = {CarriageReturn, LineFeed};

// Writes lines with DOS line ends through one buffer of BlockSize bytes, handing
// the sink only full blocks until the rest is written.  With a ledger, each
// block is entered in it before it goes.
class OutputWriter {
public:
    explicit OutputWriter(ByteSink& sink, DotLedger* ledger = nullptr) : sink_(sink), ledger_(ledger) {}

    // Copies the line in after what is written, with its CR LF, and holds it
    // there: it is not written yet, and its bytes, where the result points, may
    // still be changed.  A line already held is dropped.
    LineBytes hold(const unsigned char* bytes, std::size_t size);

    // The held line counts as written; the block it fills goes to the sink.
    [[nodiscard]] RunFailure write_held();

    // Writes what the buffer still holds: the last block, which may be short.
    [[nodiscard]] RunFailure write_rest();

private:
    [[nodiscard]] RunFailure write_block(std::size_t count);

    ByteSink& sink_;
    DotLedger* ledger_;
    // A block, and room after it for a held line, with its CR LF, that runs
    // past the block's end.
    std::array<unsigned char, BlockSize + MaxLineLength + sizeof DosLineEnd> buffer_{};
    // Written bytes not yet handed to the sink: always fewer than BlockSize.
    std::size_t used_ = 0;
    // The held line with its CR LF, after them.
    std::size_t held_ = 0;
};

}  // namespace quorvel
