/*
 * Turns the platform's yes or no into a remembered Processors value, so later calls skip the
 * query.
 */
#include "driver/processors.h"

#include "platform/threads.h"

namespace quorvel {

bool several_processors_for_run(Processors& known)
{
    if (known == Processors::NotAsked) {
        known = platform::may_use_several_processors() ? Processors::Several : Processors::One;
    }
    return known == Processors::Several;
}

}  // namespace quorvel
