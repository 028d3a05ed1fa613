#pragma once

// Whether the tests run in a build with AddressSanitizer, whose run time opens
// descriptors of its own at start-up and stands in front of the C library's
// calls from inside the program.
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

}  // namespace quorvel::testing
