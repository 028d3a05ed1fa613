#pragma once

// Whether the program under test is built for another processor and runs
// under an emulator, QUORVEL_EMULATOR (empty when it is not), which the
// launchers and the shells start it through: the emulator's own descriptors
// come with every run.  Seen by the tests that start the program.
namespace quorvel::testing {

inline constexpr bool EmulatedProgram = sizeof(QUORVEL_EMULATOR) > 1;

}  // namespace quorvel::testing
