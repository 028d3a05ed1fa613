#pragma once

namespace quorvel {

// What the run knows of the processors it may use.  A second thread on the
// only processor the run may use would just take turns with the first, and
// the run would pay for every switch between them.
enum class Processors { NotAsked, One, Several };

// Whether the run may use more than one processor; the system is asked the
// first time, and what it says is kept in known.
[[nodiscard]] bool several_processors_for_run(Processors& known);

}  // namespace quorvel
