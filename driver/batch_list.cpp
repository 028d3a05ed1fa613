#include "driver/batch_list.h"

#include "common/user_words.h"
#include "driver/file_decoding.h"
#include "platform/dos_error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

unsigned char folded(unsigned char byte)
{
    return platform::NamesIgnoreCase && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a')
                                                                   : byte;
}

}  // namespace

int compare_names(const char* left, const char* right)
{
    const auto* a = reinterpret_cast<const unsigned char*>(left);
    const auto* b = reinterpret_cast<const unsigned char*>(right);
    while (*a != '\0' && folded(*a) == folded(*b)) {
        ++a;
        ++b;
    }
    return static_cast<int>(folded(*a)) - static_cast<int>(folded(*b));
}

bool BatchList::add(const char* name, bool unmatched, const platform::Outcome& search)
{
    const Entry added{names_.size(), 0, {}, {}, {}, unmatched, search, false, 0};
    return names_.append(name, std::strlen(name) + 1) && entries_.append(&added, 1);
}

bool BatchList::add_part(const char* bytes, std::size_t count)
{
    if (!in_name_) {
        in_name_ = true;
        name_start_ = names_.size();
    }
    return names_.append(bytes, count);
}

bool BatchList::end_name()
{
    if (!in_name_) {
        return true;
    }
    in_name_ = false;
    const Entry added{name_start_, 0, {}, {}, {}, false, platform::Succeeded, false, 0};
    constexpr char End = '\0';
    return names_.append(&End, 1) && entries_.append(&added, 1);
}

bool BatchList::utf8_from(std::size_t first) const
{
    for (std::size_t index = first; index < entries_.size(); ++index) {
        const char* name = names_.data() + entries_.data()[index].input;
        if (!is_utf8(name, std::strlen(name))) {
            return false;
        }
    }
    return true;
}

Respelling BatchList::respell_from(std::size_t first, platform::Texts& texts, unsigned code_page)
{
    for (std::size_t index = first; index < entries_.size(); ++index) {
        Entry& entry = entries_.data()[index];
        const std::size_t length = std::strlen(names_.data() + entry.input);
        // A byte of a code page is at most one unit, in at most three bytes.
        const std::size_t room = 3 * length + 1;
        if (!names_.make_room(room)) {
            return Respelling::ShortOfMemory;
        }
        const std::size_t written = texts.utf8_from_code_page(code_page, names_.data() + entry.input, length,
                                                              names_.data() + names_.size(), room);
        if (written == room) {
            return Respelling::NotText;
        }
        entry.input = names_.size();
        names_.use(written + 1);
    }
    return Respelling::Done;
}

void BatchList::sort_from(std::size_t first)
{
    const char* names = names_.data();
    std::sort(entries_.data() + first, entries_.data() + entries_.size(),
              [names](const Entry& left, const Entry& right) {
                  return compare_names(names + left.input, names + right.input) < 0;
              });
}

bool BatchList::add_output(Entry& entry, const FileName& output)
{
    entry.output = names_.size();
    return names_.append(output.c_str(), output.size() + 1);
}

bool BatchList::add_decoded_output(std::size_t index, const char* output, std::size_t size, bool first)
{
    if (!first) {
        Entry further = entries_.data()[index];
        further.further_body = true;
        if (!entries_.append(&further, 1)) {
            return false;
        }
        index = entries_.size() - 1;
    }
    entries_.data()[index].output = names_.size();
    constexpr char End = '\0';
    return names_.append(output, size) && names_.append(&End, 1);
}

namespace {

// The names the user's patterns stand for, kept as they are found: on Windows
// the program expands them itself.
class Collector final : public platform::Texts::NameVisitor {
public:
    explicit Collector(BatchList& list) : list_(list) {}

    void visit(const char* name) override
    {
        if (!short_of_memory_ && !list_.add(name, false)) {
            short_of_memory_ = true;
        }
    }

    [[nodiscard]] bool short_of_memory() const { return short_of_memory_; }
    // How many names were kept since the list held first entries.
    [[nodiscard]] std::size_t found_since(std::size_t first) const { return list_.entries() - first; }

private:
    BatchList& list_;
    bool short_of_memory_ = false;
};

// Each pattern is searched once: a second search may find other files, as
// files come and go meanwhile.  False when the list cannot grow.
bool collect(platform::Texts& texts, BatchList& list, CommandLineNames patterns)
{
    Collector collector(list);
    for (const char* pattern = patterns.next(); pattern != nullptr; pattern = patterns.next()) {
        const std::size_t first = list.entries();
        const platform::Outcome searched = texts.expand(pattern, collector);
        if (collector.short_of_memory()) {
            return false;
        }
        if (collector.found_since(first) == 0) {
            if (!list.add(pattern, true, searched)) {
                return false;
            }
        } else {
            list.sort_from(first);
        }
    }
    return true;
}

constexpr ListFailure ListMade{0, ""};
constexpr ListFailure ShortOfMemory{dos_error::NotEnoughMemory, ListShortOfMemoryWords};
constexpr ListFailure NameTooLong{dos_error::PathNotFound, ListNameTooLongWords};
constexpr ListFailure ListHoldsNul{dos_error::InvalidParameter, ListHoldsNulWords, true};

// A list in an encoding that is not read, or cut short in one that is.
ListFailure refused_encoding(ListEncoding encoding, std::string_view why)
{
    return {dos_error::InvalidParameter, ListEncodingWords, true, {}, encoding_name(encoding), why};
}

ListFailure read_in_code_page(platform::Texts& texts, BatchList& list, std::size_t first)
{
    const unsigned code_page = texts.list_code_page();
    if (code_page == 0 || list.utf8_from(first)) {
        return ListMade;
    }
    switch (list.respell_from(first, texts, code_page)) {
    case Respelling::Done:
        return ListMade;
    case Respelling::ShortOfMemory:
        return ShortOfMemory;
    case Respelling::NotText:
        break;
    }
    return {dos_error::InvalidParameter, ListNotTextWords, true, {}, {}, {}, code_page};
}

// The list's names, after those of the command line.  A list of bytes that
// are not UTF-8 is in the code page of the system's shell, where it has one.
// named_none: the list was read, and named no file.
ListFailure read_list(platform::System& system, UserStreams& streams, BatchList& list, const BatchRequest& request,
                      bool& named_none)
{
    if (request.list == nullptr) {
        return ListMade;
    }
    const std::size_t first = list.entries();
    const ListRead read = read_name_list(system, streams, request.list, request.null_names, list);
    list.set_list_facts(read.facts);
    named_none = read.end == ListEnd::Read && list.entries() == first;
    switch (read.end) {
    case ListEnd::Read:
        return read.encoding == ListEncoding::Bytes ? read_in_code_page(system, list, first) : ListMade;
    case ListEnd::ShortOfMemory:
        return ShortOfMemory;
    case ListEnd::HoldsNul:
        return ListHoldsNul;
    case ListEnd::Unreadable:
        return refused_encoding(read.encoding, ListUnreadableWords);
    case ListEnd::CutShort:
        return refused_encoding(read.encoding, ListCutShortWords);
    case ListEnd::Failed:
        break;
    }
    return {read.failure.error, "", true, read.failure};
}

// Derives every output name into the list, after the inputs' names.
ListFailure derive_outputs(BatchList& list)
{
    FileName derived;
    for (std::size_t index = 0; index < list.entries(); ++index) {
        Entry& entry = list.at(index);
        if (entry.unmatched) {
            continue;
        }
        if (!derive_output_name(list.input_of(entry), derived)) {
            return NameTooLong;
        }
        if (!list.add_output(entry, derived)) {
            return ShortOfMemory;
        }
    }
    return ListMade;
}

// The names the bodies of one input of a batch would be decoded into.
class BodyNames final : public DecodedNames {
public:
    BodyNames(BatchList& list, std::size_t entry) : list_(list), entry_(entry) {}
    bool take(const char* name, std::size_t size) override
    {
        const bool first = bodies_ == 0;
        ++bodies_;
        return list_.add_decoded_output(entry_, name, size, first);
    }
    [[nodiscard]] std::size_t bodies() const { return bodies_; }

private:
    BatchList& list_;
    std::size_t entry_;
    std::size_t bodies_ = 0;
};

// Reads each input through for the names its bodies would be decoded into,
// as the outputs of a conversion are derived: every one is checked before the
// first file.
ListFailure find_decoded_outputs(platform::System& system, BatchList& list)
{
    const std::size_t inputs = list.entries();
    for (std::size_t index = 0; index < inputs; ++index) {
        if (list.at(index).unmatched) {
            continue;
        }
        BodyNames names(list, index);
        // Each further body is added at the end, after those found before.
        const std::size_t further = list.entries();
        const NamesFound found = find_decoded_names(system, list.input_of(list.at(index)), names);
        if (found == NamesFound::NoRoom) {
            return ShortOfMemory;
        }
        Entry& entry = list.at(index);
        entry.read_once = found == NamesFound::ReadOnce;
        entry.no_output = names.bodies() == 0;
        entry.bodies = names.bodies();
        entry.further_bodies = further;
    }
    return ListMade;
}

}  // namespace

ListFailure make_list(platform::System& system, UserStreams& streams, BatchList& list, const BatchRequest& request,
                      bool& list_named_none)
{
    if (!collect(system, list, request.names)) {
        return ShortOfMemory;
    }
    const ListFailure listed = read_list(system, streams, list, request, list_named_none);
    if (listed.status != 0) {
        return listed;
    }
    const ListFailure derived = request.decode ? find_decoded_outputs(system, list) : derive_outputs(list);
    if (derived.status != 0) {
        return derived;
    }
    return list.make_room_for_keys() ? ListMade : ShortOfMemory;
}

void tell_list_failure(UserStreams& streams, const char* told, const ListFailure& failure)
{
    std::array<char, std::numeric_limits<unsigned>::digits10 + 1> digits{};
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), failure.code_page);
    const std::string_view code_page =
        failure.code_page == 0 ? std::string_view()
                               : std::string_view(digits.data(), static_cast<std::size_t>(written.ptr - digits.data()));
    streams.tell_error_line({{told, true},
                             {AfterName, false},
                             {failure.words, false},
                             {failure.encoding, false},
                             {failure.words_after, false},
                             {code_page, false}});
}

}  // namespace quorvel
