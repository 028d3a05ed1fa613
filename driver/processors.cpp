/*
 * Answers from a remembered value, and asks the platform only while that is NotAsked; One is
 * remembered too.
 */
#include "driver/processors.h"

#include "platform/threads.h"

namespace quorvel {

Processors run_processors = Processors::NotAsked;

bool several_processors_for_run()
{
    if (run_processors == Processors::NotAsked) {
        run_processors = platform::may_use_several_processors() ? Processors::Several : Processors::One;
    }
    return run_processors == Processors::Several;
}

}  // namespace quorvel
