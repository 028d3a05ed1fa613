#include "driver/error_line.h"

#include "common/user_words.h"
#include "driver/shown_name.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// The line in the room given, filled piece by piece; past the room nothing
// more goes in.
class LineBuilder final : public ShownText {
public:
    explicit LineBuilder(UserStreams::LineBytes& line) : line_(line) {}

    void put(std::string_view text) override
    {
        const std::size_t count = std::min(text.size(), line_.size() - used_);
        // An empty piece may point nowhere.
        if (count > 0) {
            std::memcpy(line_.data() + used_, text.data(), count);
        }
        used_ += count;
    }

    // The name whole when it fits the share, else its start and its end
    // around the mark, cut between characters; shown safely either way.
    void put_name(std::string_view name, std::size_t share)
    {
        const std::size_t whole = shown_size(name);
        if (whole <= share || share <= ShortenedMark.size()) {
            put_shown_name(name, std::min(whole, std::max(share, ShortenedMark.size())), *this);
            return;
        }
        const std::size_t kept = share - ShortenedMark.size();
        const std::size_t head_room = kept / 2;
        // The tail starts at the first character after which no more than
        // its room is left.
        const std::size_t tail_from = whole - (kept - head_room);
        std::size_t head = 0;
        std::size_t tail = name.size();
        std::size_t shown = 0;
        for (std::size_t at = 0; at < name.size();) {
            const ShownCharacter character = shown_character(name, at);
            if (shown + character.shown <= head_room) {
                head = at + character.length;
            }
            if (shown >= tail_from) {
                tail = at;
                break;
            }
            shown += character.shown;
            at += character.length;
        }
        // Views of the name, not substr, whose check of its start would bring
        // the C++ library in.
        put_shown_name({name.data(), head}, head_room, *this);
        put(ShortenedMark);
        put_shown_name({name.data() + tail, name.size() - tail}, kept - head_room, *this);
    }

    [[nodiscard]] std::string_view line() const { return {line_.data(), used_}; }

private:
    UserStreams::LineBytes& line_;
    std::size_t used_ = 0;
};

}  // namespace

std::string_view build_error_line(std::initializer_list<UserStreams::Piece> pieces,
                                  UserStreams::LineBytes& room_for_line)
{
    std::size_t fixed = ErrorLineStart.size() + 1;
    std::size_t names = 0;
    std::size_t name_bytes = 0;
    for (const UserStreams::Piece& piece : pieces) {
        if (piece.is_name && !piece.text.empty()) {
            ++names;
            name_bytes += shown_size(piece.text);
        } else {
            fixed += piece.text.size();
        }
    }
    constexpr std::size_t LineRoom = UserStreams::LineRoom;
    const std::size_t room = fixed < LineRoom ? LineRoom - fixed : 0;
    const std::size_t share = name_bytes <= room ? room : room / std::max<std::size_t>(names, 1);
    LineBuilder builder(room_for_line);
    builder.put(ErrorLineStart);
    for (const UserStreams::Piece& piece : pieces) {
        if (piece.is_name) {
            builder.put_name(piece.text, share);
        } else {
            builder.put(piece.text);
        }
    }
    builder.put(ErrorLineEnd);
    return builder.line();
}

namespace {

bool is_capital(char letter)
{
    return letter >= 'A' && letter <= 'Z';
}

}  // namespace

void fit_after_name(char* words, platform::UserWays ways)
{
    if (ways == platform::UserWays::Windows && is_capital(words[0]) && words[1] != '\0' && !is_capital(words[1])) {
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    }
}

}  // namespace quorvel
