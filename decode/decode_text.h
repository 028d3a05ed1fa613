#pragma once

#include "common/block_size.h"
#include "common/line_text.h"
#include "decode/begin_line.h"
#include "decode/data_line.h"
#include "decode/text_decoder.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvel {

// Where the bodies of a text go, one file each.  A call that fails keeps why
// for its owner and answers false: the decoding stops there.
class DecodedFiles {
public:
    // A body starts at the line: its file is to be made.
    virtual bool begin_file(const BeginLine& begin, std::uint64_t line) = 0;
    // The next bytes of the file begun last.
    virtual bool write_bytes(const unsigned char* bytes, std::size_t count) = 0;
    // The body's "end": the file is whole.
    virtual bool end_file() = 0;

protected:
    DecodedFiles() = default;
    ~DecodedFiles() = default;
    DecodedFiles(const DecodedFiles&) = default;
    DecodedFiles& operator=(const DecodedFiles&) = default;
    DecodedFiles(DecodedFiles&&) = default;
    DecodedFiles& operator=(DecodedFiles&&) = default;
};

// Numbers the lines the reader yields as an editor shows them: a CR, an LF
// or a CR LF ends a line, and a line cut at MaxLineLength goes on under its
// number.
class LineNumbers {
public:
    // The number of the line just read, which ended as the reader says.
    std::uint64_t take(LineBytes line, unsigned char line_end)
    {
        // The LF of a CR LF pair: the end of the line before.
        if (line.empty() && line_end == LineFeed && after_carriage_return_) {
            after_carriage_return_ = false;
            blank_ = false;
            return next_ - 1;
        }
        const std::uint64_t number = next_;
        if (line_end != NoLineEnd) {
            ++next_;
        }
        after_carriage_return_ = line_end == CarriageReturn;
        blank_ = line.empty() && line_end != NoLineEnd;
        return number;
    }

    // The line just taken is a blank line of the text: not the second half
    // of a CR LF, nor the nothing after the input's end.
    [[nodiscard]] bool blank() const { return blank_; }

private:
    std::uint64_t next_ = 1;
    bool after_carriage_return_ = false;
    bool blank_ = false;
};

// How a decoding ended.
enum class DecodeStop {
    // Every body whole.
    Decoded,
    // The text is damaged, as the damage says.
    Damaged,
    // A read of the input failed: the reader tells how.
    ReadFailed,
    // A call on the files failed: their owner tells how.
    FilesFailed,
};

struct DecodeResult {
    DecodeStop stop = DecodeStop::Decoded;
    Damage damage;
};

// Reads the whole text, recodes it as a conversion would (so a UUTool text
// reads as a standard one, and one already standard stays as it is), and
// decodes each of its bodies into its own file, in one pass, with the same
// blocks as a conversion.  The reader is primed here.
class TextDecoding {
public:
    TextDecoding(InputReader& reader, Recoder& recoder, DecodedFiles& files)
        : reader_(reader), recoder_(recoder), files_(files)
    {
    }

    [[nodiscard]] DecodeResult run();

private:
    // The line before the one just read, recoded now that the line after it
    // is known: its step.
    [[nodiscard]] DecodeResult take_pending();
    void hold(LineBytes line);
    [[nodiscard]] bool write_block();
    [[nodiscard]] bool write_held();

    InputReader& reader_;
    Recoder& recoder_;
    DecodedFiles& files_;
    TextDecoder decoder_;
    // The line before the one just read, held until the next is known.
    [[nodiscard]] LineBytes pending() { return {pending_.data(), pending_size_}; }
    std::array<unsigned char, LineText::StorageSize> pending_{};
    std::size_t pending_size_ = 0;
    TextLine pending_line_;
    // Decoded bytes wait here for a whole block, as a conversion's lines do,
    // with room after it for a line's.
    std::array<unsigned char, BlockSize + DecodeRoom> block_{};
    std::size_t held_ = 0;
};

}  // namespace quorvel
