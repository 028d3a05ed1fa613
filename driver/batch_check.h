#pragma once

#include "driver/batch_list.h"
#include "driver/output_name.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// The folder of the batch's first output, which the outputs of a batch mostly
// share: reached once and held for the whole run, so that each output in it
// is looked at there once, by its own name, and the folder itself never again.
class HeldFolder {
public:
    explicit HeldFolder(platform::System& system) : system_(system) {}
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    HeldFolder(HeldFolder&&) = delete;
    HeldFolder& operator=(HeldFolder&&) = delete;
    ~HeldFolder() = default;

    // Finds the output's entry in the held folder (the first output's folder,
    // reached and held at the first call); start: where the entry's name
    // begins in the output's.  False when the folder does not hold it.
    bool find_entry(const char* output, std::size_t& start);

    [[nodiscard]] const platform::Folder& folder() const { return folder_; }
    [[nodiscard]] const FileKey& key() const { return key_; }

private:
    platform::System& system_;
    FileName name_;
    platform::Folder folder_;
    FileKey key_;
    bool tried_ = false;
    bool held_ = false;
};

// Keys every input and output of the list, once the list is made: its names
// move no more.
void stat_files(platform::System& system, BatchList& list, HeldFolder& held);

// Whether two entries' files clash: each clash is told.  The entries a pattern
// took in that are earlier outputs of the batch are left out here.
bool batch_collides(UserStreams& streams, BatchList& list);

// Whether an output would replace the list of names (list_name, or null when
// there is no list file): each such output is told.
bool output_replaces_list(UserStreams& streams, const BatchList& list, const char* list_name);

}  // namespace quorvel
