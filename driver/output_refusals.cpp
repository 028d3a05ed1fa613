#include "driver/output_refusals.h"

#include "platform/dos_error.h"

namespace quorvel {

namespace {

namespace dos_error = platform::dos_error;

RunFailure refused(int error, Reason reason)
{
    return refusal(error, FailureSite::CreateOutput, reason);
}

bool is_input(const platform::FileFacts& facts, const platform::FileFacts& input)
{
    return facts.has_identity && input.has_identity && facts.identity == input.identity;
}

// Another user's file or FIFO in a folder everyone may write to: the system
// lets such a plant be opened, and writing into it would let them steer the
// output, or read it.  A folder the system could not tell of may be such a
// folder, with an owner nobody knows: only the user's own file is trusted in
// it.
bool is_foreign(const platform::FileFacts& opened, const platform::FolderFacts& folder)
{
    if (!opened.has_owner || opened.owner == folder.user) {
        return false;
    }
    return !folder.known || (folder.shared && opened.owner != folder.owner);
}

// A file of more than one name in a folder everyone may write to, whoever
// owns it: where the system lets anyone link another's file, another user may
// have linked the user's own file in there from anywhere, and writing into it
// would replace that file.
bool is_linked_in(const platform::FileFacts& opened, const platform::FolderFacts& folder)
{
    return folder.shared && opened.kind == platform::FileKind::Regular && opened.links > 1;
}

// What was opened is not what was looked at: the name changed between.
bool changed_since_look(const platform::FileFacts& opened, const platform::FileFacts& looked)
{
    const bool other_file = opened.has_identity && looked.has_identity && !(opened.identity == looked.identity);
    const bool no_longer_regular =
        looked.kind == platform::FileKind::Regular && opened.kind != platform::FileKind::Regular;
    return other_file || no_longer_regular;
}

}  // namespace

// What the name leads to now, before anything is opened: the input, or an
// entry that must not be written, ends it here.
RunFailure refusal_of_place(const platform::OutputPlace& place, const platform::FileFacts& input)
{
    switch (place.kind) {
    case platform::EntryKind::DanglingLink:
        return refused(dos_error::AccessDenied, Reason::DanglingLink);
    case platform::EntryKind::Foreign:
        return refused(dos_error::AccessDenied, Reason::ForeignEntry);
    case platform::EntryKind::Present:
        if (place.facts.kind == platform::FileKind::Directory) {
            return refused(dos_error::AccessDenied, Reason::Directory);
        }
        return is_input(place.facts, input) ? refused(dos_error::AccessDenied, Reason::WouldOverwriteInput) : NoFailure;
    case platform::EntryKind::Missing:
        return NoFailure;
    }
    return refused(dos_error::AccessDenied, Reason::ForeignEntry);
}

// The fate of an existing file opened as the output, decided on the facts of
// what was opened, never on a look before: a closed stream's stand-in, the
// input, and another user's plant in a shared folder are refused; a file
// other than the one looked at is looked at again (look_again).  looked: the
// place the name was looked at, null for standard output.
RunFailure refusal_of_opened(const platform::FileFacts& opened, const platform::FileFacts& input,
                             const platform::OutputPlace* looked, bool& look_again)
{
    look_again = false;
    if (opened.placeholder) {
        return refused(dos_error::InvalidHandle, Reason::ClosedStream);
    }
    if (is_input(opened, input)) {
        return refused(dos_error::AccessDenied, Reason::WouldOverwriteInput);
    }
    if (looked != nullptr && is_foreign(opened, looked->folder_facts)) {
        return refused(dos_error::AccessDenied, Reason::ForeignEntry);
    }
    if (looked != nullptr && is_linked_in(opened, looked->folder_facts)) {
        return refused(dos_error::AccessDenied, Reason::LinkedInSharedFolder);
    }
    look_again = looked != nullptr && changed_since_look(opened, looked->facts);
    return NoFailure;
}

}  // namespace quorvel
