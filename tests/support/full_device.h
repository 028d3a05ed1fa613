#pragma once

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace quorvel::testing {

// The full device, checked to be the real one (character device 1, 7) before a
// test writes to it: were it a plain file, writing would fill the disk.
inline bool full_device_present()
{
#if defined(_WIN32)
    return false;
#else
    struct stat status {};
    return ::stat("/dev/full", &status) == 0 && S_ISCHR(status.st_mode) && major(status.st_rdev) == 1 &&
           minor(status.st_rdev) == 7;
#endif
}

}  // namespace quorvel::testing
