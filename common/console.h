#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// Where the user-facing texts go.  An interface so that tests can see exactly
// which bytes the program shows and when.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(const unsigned char* bytes, std::size_t count) = 0;

    void write(std::string_view text);
    void write_byte(unsigned char byte) { write(&byte, 1); }
};

// Standard output, unbuffered: every write goes to the descriptor at once, so a
// progress dot is seen when it is made.
class StandardOutput final : public Console {
public:
    void write(const unsigned char* bytes, std::size_t count) override;
    using Console::write;
};

// The raw write behind StandardOutput, for the failure path that must not depend
// on any object being alive.  A console that has gone away is not a reason to
// stop converting, so errors here are swallowed.
void write_to_standard_output(const unsigned char* bytes, std::size_t count);

}  // namespace quorvel
