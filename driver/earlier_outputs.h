#pragma once

#include "platform/platform.h"

#include <array>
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

// The files that the earlier bodies of one text wrote, in a run of that text
// alone: two bodies of one name reach one file, and with -f the second would
// replace the first's while the run says it decoded both.  A fixed number of
// them is kept; past it, a body may write only a file it made itself, as it
// can no longer tell an earlier body's file from another.
class BodiesOfOneText final : public EarlierOutputs {
public:
    [[nodiscard]] bool admits(std::size_t body, const platform::FileFacts& opened, bool made_new) override;

private:
    [[nodiscard]] bool is_written(const platform::FileFacts& opened) const;

    static constexpr std::size_t KeptFiles = 64;
    std::array<platform::FileIdentity, KeptFiles> written_{};
    std::size_t count_ = 0;
    bool more_than_kept_ = false;
};

}  // namespace quorvel
