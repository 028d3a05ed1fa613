#pragma once

namespace quorvel {

// What the run knows of the processors it may use.  A second thread on the
// only processor the run may use would just take turns with the first, and
// the run would pay for every switch between them.
enum class Processors { NotAsked, One, Several };

// Asked of the system at the first file worth a second thread, then kept for
// the rest of the run, so that a batch of large files asks once.  The tests
// set it, to take one input both ways whatever the machine.
extern Processors run_processors;

// Whether the run may use more than one processor; the system is asked the
// first time.
[[nodiscard]] bool several_processors_for_run();

}  // namespace quorvel
