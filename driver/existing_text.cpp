#include "driver/existing_text.h"

#include "common/console.h"
#include "common/line_text.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

#include <cstring>

namespace quorvel {

namespace {

// The characters of standard uuencode's data lines: the blank, or the grave
// accent in its place, through "_".
constexpr unsigned char FirstDataCharacter = ' ';
constexpr unsigned char LastDataCharacter = '`';
constexpr unsigned char EndLine[] = {'e', 'n', 'd'};

// The recoder's dots go nowhere: this is only a look.
class Nowhere final : public ConsoleOutput {
public:
    void write(const unsigned char* /*bytes*/, std::size_t /*count*/) override {}
};

bool same_line(const LineText& line, LineBytes bytes)
{
    return line.size() == bytes.size && std::memcmp(line.data(), bytes.data, bytes.size) == 0;
}

bool is_end_line(LineBytes line)
{
    return line.size == sizeof EndLine && std::memcmp(line.data, EndLine, sizeof EndLine) == 0;
}

// A line in standard uuencode's alphabet.  Its length is not held against
// its first character: texts cut or joined by hand are still uuencode.
bool is_standard_data_line(LineBytes line)
{
    for (std::size_t at = 0; at < line.size; ++at) {
        if (line[at] < FirstDataCharacter || line[at] > LastDataCharacter) {
            return false;
        }
    }
    return true;
}

// Follows the lines of a text: which of them a "begin " line has begun, and
// what the recoder would make of those.
class TextLook {
public:
    TextLook() : console_(nowhere_), recoder_(console_) {}

    // A line that is not empty; true once the text is known to be UUTool's.
    bool take(LineBytes line)
    {
        if (is_header_line(line)) {
            in_body_ = true;
            after_header_ = true;
            pending_.assign(line.data, line.size);
            return false;
        }
        if (!in_body_) {
            return false;
        }
        if (after_header_ && (is_standard_data_line(line) || is_end_line(line))) {
            uuencode_ = true;
        }
        after_header_ = false;
        LineText current;
        current.assign(line.data, line.size);
        const LineText before = pending_;
        recoder_.select_and_recode(current.bytes(), pending_.bytes());
        if (!same_line(current, line) || !same_line(before, pending_.bytes())) {
            return true;
        }
        in_body_ = !is_end_line(line);
        pending_ = current;
        return false;
    }

    [[nodiscard]] bool uuencode() const { return uuencode_; }

private:
    Nowhere nowhere_;
    Console console_;
    Recoder recoder_;
    LineText pending_;
    bool in_body_ = false;
    bool after_header_ = false;
    bool uuencode_ = false;
};

}  // namespace

ExistingText look_at_existing_text(ByteSource& source, platform::Outcome& read)
{
    InputReader reader(source);
    TextLook look;
    reader.prime();
    bool uutool = false;
    while (!uutool && !reader.at_end()) {
        const LineBytes line = reader.read_line_in_place();
        uutool = !line.empty() && look.take(line);
    }
    // A refused read leaves a line that is not the file's: nothing is decided.
    read = reader.read_outcome();
    if (uutool) {
        return ExistingText::Uutool;
    }
    return look.uuencode() ? ExistingText::Uuencode : ExistingText::Other;
}

}  // namespace quorvel
