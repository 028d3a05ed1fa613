/*
 * Tells whether a text has a line that the recoder would change, by running the recoder on copies
 * of its lines and comparing. TextSource feeds the text to an InputReader as a file would be fed;
 * each line with bytes in it is then recoded together with the one before, and the first
 * difference in either ends the look.
 */
#include "driver/uutool_text.h"

#include "common/console.h"
#include "common/line_text.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

#include <cstring>

namespace quorvel {

namespace {

class TextSource final : public ByteSource {
public:
    TextSource(const unsigned char* text, std::size_t size) : text_(text), size_(size) {}
    BlockRead read_block(unsigned char* into, std::size_t capacity) override
    {
        // Once size_ is down to 0 the count is 0, which the reader takes as the end.
        const std::size_t count = capacity < size_ ? capacity : size_;
        std::memcpy(into, text_, count);
        text_ += count;
        size_ -= count;
        return {count, platform::Succeeded};
    }

private:
    const unsigned char* text_;
    std::size_t size_;
};

// The recoder's dots go nowhere: this is only a look.
class Nowhere final : public ConsoleOutput {
public:
    void write(const unsigned char* /*bytes*/, std::size_t /*count*/) override {}
};

bool same_line(const LineText& line, LineBytes bytes)
{
    return line.size() == bytes.size && std::memcmp(line.data(), bytes.data, bytes.size) == 0;
}

}  // namespace

bool holds_uutool_text(const unsigned char* text, std::size_t size)
{
    TextSource source(text, size);
    InputReader reader(source);
    Nowhere nowhere;
    Console console(nowhere);
    Recoder recoder(console);
    LineText pending;
    reader.prime();
    while (!reader.at_end()) {
        const LineBytes line = reader.read_line_in_place();
        // An empty line, such as the second half of a CR LF, leaves pending as it is.
        if (line.empty()) {
            continue;
        }
        LineText current;
        current.assign(line.data, line.size);
        // The recoder may change the line before as well, so its bytes are kept for comparing.
        const LineText before = pending;
        recoder.select_and_recode(current.bytes(), pending.bytes());
        if (!same_line(current, line) || !same_line(before, pending.bytes())) {
            return true;
        }
        pending = current;
    }
    return false;
}

}  // namespace quorvel
