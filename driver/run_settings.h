#pragma once

#include "common/block_size.h"
#include "driver/processors.h"
#include "platform/threads.h"

#include <cstddef>
#include <cstdint>

namespace quorvel {

// How the list of files of a batch grows, while it is made, where it does
// not grow by the C library's realloc: a test's count of the blocks, which
// fails the one it is told to.
class Reallocation {
public:
    virtual void* reallocate(void* block, std::size_t bytes) = 0;

protected:
    Reallocation() = default;
    ~Reallocation() = default;
    Reallocation(const Reallocation&) = default;
    Reallocation& operator=(const Reallocation&) = default;
    Reallocation(Reallocation&&) = default;
    Reallocation& operator=(Reallocation&&) = default;
};

// The choices a run is handed by its caller, from the run down to where each
// is used: main gives the program's own; the tests move them, to take one
// input both ways whatever the machine, or to fail the list's growth.
struct RunSettings {
    // An input of more bytes than this, written from a file into a file, has
    // its output written on a second thread; a smaller one is done in less
    // time than the thread's start would take.
    std::uint64_t second_thread_above = 4 * BlockSize;
    // Asked of the system at the first file worth a second thread, then kept
    // for the rest of the run, so that a batch of large files asks once.
    Processors processors = Processors::NotAsked;
    // None: the C library's realloc.
    Reallocation* reallocate_batch_list = nullptr;
    // The threads that an output's second thread is run with: the system's.
    platform::Threads* threads = &platform::this_threads();
};

}  // namespace quorvel
