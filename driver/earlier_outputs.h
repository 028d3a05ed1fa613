#pragma once

#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// The files that the earlier files of a batch wrote.  The batch compares its
// outputs before its first file, but an output that was not there then (a
// link that led nowhere) may lead, once opened, to a file an earlier file of
// the batch has made since: replacing it would lose that file's output while
// the run says it converted both.
class EarlierOutputs {
public:
    // Whether the output just opened, of the body-th body of the file in
    // progress (0 for a conversion's output), may be written: not when it was
    // there before this open and is a file an earlier file wrote.  Either
    // way it is kept as the file this one writes.
    [[nodiscard]] virtual bool admits(std::size_t body, const platform::FileFacts& opened, bool made_new) = 0;

protected:
    EarlierOutputs() = default;
    ~EarlierOutputs() = default;
    EarlierOutputs(const EarlierOutputs&) = default;
    EarlierOutputs& operator=(const EarlierOutputs&) = default;
    EarlierOutputs(EarlierOutputs&&) = default;
    EarlierOutputs& operator=(EarlierOutputs&&) = default;
};

}  // namespace quorvel
