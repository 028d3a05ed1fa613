/*
 * Keeps the identities of the outputs it admits, so that an existing file already among them is
 * refused when a later body opens it.
 */
#include "driver/earlier_outputs.h"

namespace quorvel {

bool BodiesOfOneText::is_written(const platform::FileFacts& opened) const
{
    if (more_than_kept_) {
        return true;
    }
    for (std::size_t index = 0; index < count_; ++index) {
        if (written_[index] == opened.identity) {
            return true;
        }
    }
    return false;
}

bool BodiesOfOneText::admits(std::size_t /*body*/, const platform::FileFacts& opened, bool made_new)
{
    if (!opened.has_identity) {
        return true;
    }
    if (!made_new && is_written(opened)) {
        return false;
    }
    if (count_ < KeptFiles) {
        written_[count_] = opened.identity;
        ++count_;
    } else {
        // The 65th identity finds no slot and is not stored, so is_written answers true from here
        // on: only files just made, or without an identity, still pass.
        more_than_kept_ = true;
    }
    return true;
}

}  // namespace quorvel
