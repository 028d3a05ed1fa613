#pragma once

#include "platform/platform.h"
#include "platform/threads.h"

#include <cstddef>
#include <cstdint>

// The process on Windows: its start, its end, its standard streams, and the
// last-error codes it tells the user about.

namespace quorvel::platform {

// The standard handles as they were taken at start, each INVALID_HANDLE_VALUE's
// when there is none to write to or read from.  The process's start takes
// them (windows_process.cpp); the system object keeps them (windows.cpp).
struct StandardHandles {
    std::intptr_t input;
    std::intptr_t output;
    std::intptr_t error;
};
void keep_standard_handles(const StandardHandles& taken);

// The stream's handle as it was taken at start.
std::intptr_t standard_handle(Stream stream);
// The same for standard input.
std::intptr_t standard_input_handle();

// The system's words for a last-error code, in UTF-8 and NUL-terminated, into
// text; empty when it has none.
void describe_system_code(int system_code, char* text, std::size_t capacity);

// Ends the process with the interrupted status, the new output removed first.
[[noreturn]] void end_as_interrupted();
// Ends the process as end_as_interrupted does, on a thread of the system's,
// once the milliseconds have passed, whatever the thread that says the last
// word is waiting for; false when the system could not set that up.
[[nodiscard]] bool end_as_interrupted_after(unsigned milliseconds);

// The file, opened with the right to delete it, that end_as_interrupted
// removes; and none again.
void remove_on_interrupt(std::intptr_t handle);
void keep_on_interrupt();

// Whether a console event ends the run as interrupted: Ctrl-C, Ctrl-Break,
// which Windows delivers even to a run that ignores Ctrl-C, and the closing
// of the console window or the system's shutdown, after which the system
// would end the run anyway, as a hang-up does on POSIX.  Not a logoff, which
// reaches every console process, whoever's session ends.
[[nodiscard]] bool is_interrupt(std::uint32_t event);

}  // namespace quorvel::platform
