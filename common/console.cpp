#include "common/console.h"

#include <cerrno>
#include <unistd.h>

namespace quorvel {

namespace {
constexpr int StandardOutputDescriptor = 1;
}

void Console::write(std::string_view text)
{
    write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void StandardOutput::write(const unsigned char* bytes, std::size_t count)
{
    write_to_standard_output(bytes, count);
}

void write_to_standard_output(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(StandardOutputDescriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

}  // namespace quorvel
