#pragma once

#include <string>

// Whether the tests run in a build with AddressSanitizer, whose run time opens
// descriptors of its own at start-up and stands in front of the C library's
// calls from inside the program; and whether with ThreadSanitizer, whose run
// time writes warnings of its own to the program's standard error, starts
// threads of its own, and reports a thread that an interrupt leaves running as
// it ends the process, with a status of its own.
namespace quorvel::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool ThreadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool ThreadSanitizedBuild = true;
#else
inline constexpr bool ThreadSanitizedBuild = false;
#endif
#else
inline constexpr bool ThreadSanitizedBuild = false;
#endif

// What the program itself wrote to standard error (alone or joined to the
// console): ThreadSanitizer's run time warns there, as the program starts its
// second thread, that the stack the program gives it is small; its lines, each
// starting "Sanitizer: ", are left out.
inline std::string own_errors(std::string told)
{
    if (!ThreadSanitizedBuild) {
        return told;
    }
    const std::string mark = "Sanitizer: ";
    for (std::size_t at = told.find(mark); at != std::string::npos; at = told.find(mark, at)) {
        const std::size_t end = told.find('\n', at);
        told.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    return told;
}

}  // namespace quorvel::testing
