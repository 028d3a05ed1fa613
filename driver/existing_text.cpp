#include "driver/existing_text.h"

#include "common/line_text.h"
#include "decode/data_line.h"
#include "decode/text_decoder.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

#include <algorithm>

namespace quorvel {

namespace {

// A line in standard uuencode's alphabet.  Its length is not held against
// its first character: texts cut or joined by hand are still uuencode.
bool is_standard_data_line(LineBytes line)
{
    return std::all_of(line.data, line.data + line.size, in_uuencode_alphabet);
}

// Follows the lines of a text: which of them a "begin " line has begun, and
// whether the recoder would change any of those.
class TextLook {
public:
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
        const LineBytes recoded = Recoder::line_to_recode(line, pending_.bytes());
        if (recoded.data != nullptr && recoding_changes(recoded)) {
            return true;
        }
        in_body_ = !is_end_line(line);
        pending_.assign(line.data, line.size);
        return false;
    }

    [[nodiscard]] bool uuencode() const { return uuencode_; }

private:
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
