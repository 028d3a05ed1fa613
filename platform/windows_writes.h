#pragma once

#include <cstddef>
#include <limits>

// The loop over short writes that every write of the Windows layer goes
// through: a file, a pipe that does not wait and a console may each store
// fewer units than they were given, and the rest is given again.

namespace quorvel::platform {

enum class WriteEnd { Whole, StoredNothing, Failed };

// The count that WriteFile and WriteConsoleW take and give back: DWORD.
using StoreCount = unsigned long;

// Gives store the units not yet stored, at most as many as one call takes,
// until all are stored.  store(units, count, stored) returns false when its
// call failed and sets stored to the units that it stored; a call that stores
// nothing ends the loop, as one that fails does.
template <typename Unit, typename Store>
WriteEnd write_whole(const Unit* units, std::size_t count, Store store)
{
    constexpr std::size_t LargestCall = std::numeric_limits<StoreCount>::max();
    while (count > 0) {
        StoreCount stored = 0;
        if (!store(units, static_cast<StoreCount>(count < LargestCall ? count : LargestCall), stored)) {
            return WriteEnd::Failed;
        }
        if (stored == 0) {
            return WriteEnd::StoredNothing;
        }
        units += stored;
        count -= stored;
    }
    return WriteEnd::Whole;
}

}  // namespace quorvel::platform
