#include "driver/conversion.h"

#include <utility>

namespace quorvel {

void convert(InputReader& reader, Recoder& recoder, OutputWriter& writer)
{
    LineText first;
    LineText second;
    // The two stores change roles each line instead of copying one into the other.
    LineText* current = &first;
    LineText* pending = &second;
    do {
        reader.read_line(*current);
        if (!current->empty()) {
            recoder.select_and_recode(*current, *pending);
            if (!pending->empty()) {
                writer.write_line(*pending);
            }
            std::swap(current, pending);
        }
    } while (!reader.at_end());
    if (!pending->empty()) {
        writer.write_line(*pending);
    }
}

}  // namespace quorvel
