#pragma once

#include "platform/platform.h"

#include <sys/stat.h>

// What the POSIX files of the platform layer share.

namespace quorvel::platform {

// What a file found by a look at its status is (posix.cpp).
FileFacts facts_of_status(const struct stat& status);

// One of the program's own stand-ins for a standard stream that was closed at
// start (posix_process.cpp).
bool is_placeholder(const FileIdentity& identity);

// Walks an output's name part by part (posix_names.cpp): from the working
// folder, or from a folder held by find_folder_place.
Outcome find_output_place(const char* name, OutputPlace& place);
Outcome find_output_place_from(int folder, const char* name, OutputLook& look, OutputPlace& place);
// Walks a folder's name the same way, and holds the folder reached.
Outcome find_folder_place(const char* name, int& folder);

// The last word before an interrupt ends the process (posix_threads.cpp).
void run_interrupt_hook();

// Whether the handler may end the process now; false when the console is
// being written, whose end then ends it (posix_threads.cpp).
[[nodiscard]] bool claim_interrupt();

// The last word, the new output removed, then the end by the signal that came
// (posix_process.cpp).
[[noreturn]] void end_as_interrupted();

// The file that end_as_interrupted removes, by its name in the folder while
// that name still leads to the open file; and none again (posix_process.cpp).
void remove_on_interrupt(int folder, const char* entry, int descriptor);
void keep_on_interrupt();

}  // namespace quorvel::platform
