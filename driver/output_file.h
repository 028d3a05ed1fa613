#pragma once

#include "driver/byte_sink.h"
#include "driver/run_failure.h"
#include "platform/platform.h"

#include <optional>

namespace quorvel {

// The output of one file's conversion, and all that may be done to it: the
// attempts to open it, the refusals, the lock, the emptying, the writes and
// the close, each failing at its own site.  What is still open when the
// conversion gives up is closed when the owner goes: its last blocks are lost
// then, as the report says, and closing it loses nothing more.
//
// An output that the run made itself is removed if an interrupt ends the run
// before it is closed whole, so that no part of a conversion is left looking
// like one; an output that was there before is left as the interrupt finds
// it.  The place the file was made at is held until then.
class OutputFile final : public ByteSink {
public:
    explicit OutputFile(platform::System& system) : system_(system) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    // Opens the output named for a conversion of the input, which is open with
    // the given facts.  Never the input itself, whatever name reaches it: the
    // same name twice, another path, a link, a name that differs only in case
    // on a system that ignores case.  Never through a link to nothing, nor
    // through a link or into a file that another user planted in a folder
    // everyone may write to.  It is opened as it is, not emptied: the caller
    // looks at what it turned out to be first.  A file it makes takes the
    // permission bits of input, less the user's mask: the caller says which.
    [[nodiscard]] RunFailure open(const char* name, const platform::FileFacts& input);
    // The same, at found, if there is one: the name's place as the caller
    // looked at it, which stands for the first look, and which this owner
    // takes over (found is then none).
    [[nodiscard]] RunFailure open(const char* name, const platform::FileFacts& input,
                                  std::optional<platform::OutputPlace>& found);

    // Standard output as the output, as the shell gave it: a duplicate of
    // it, written where the stream stands, neither taken, emptied nor read,
    // and never the input.
    [[nodiscard]] RunFailure open_standard(const platform::FileFacts& input);

    // What the open file is.
    [[nodiscard]] const platform::FileFacts& facts() const { return facts_; }

    // The file was made by this run, not found there.
    [[nodiscard]] bool made_new() const { return created_; }

    // A file made just now is known to be new and empty without a look; this
    // looks at it for what makes it the same file as another.
    [[nodiscard]] RunFailure identify_made();

    // A file this run made, still open, is removed and closed: what it holds
    // is not to be taken for a whole file.  One found there, or standard
    // output, is left as it is.
    [[nodiscard]] RunFailure remove_made();

    // The output is to take the input's modification time when it is closed
    // whole, after its last write, as unix2dos -k gives it; only a regular
    // file opened by its name, from a regular file.
    void keep_date_of(const platform::FileFacts& input);

    // Takes the file for this run alone, standard output's too, while it is
    // written.  A FIFO or a device is written as it is: neither taken nor
    // emptied.
    [[nodiscard]] RunFailure lock();

    // An existing regular file that holds bytes is replaced only when it is
    // an earlier output, a uuencode text that a conversion would not change:
    // a UUTool text (most likely a second input that a pattern of the shell
    // put in the output's place, "quorvel A.TXT B.TXT"), any other file, and
    // one that cannot be read to see, are refused before anything is emptied,
    // unless force (-f) replaces them.  An empty file, a FIFO, a device and
    // standard output are not looked at.
    [[nodiscard]] RunFailure refuse_replacing(bool force);

    // A decoded file's rule, stricter: an existing regular file that holds
    // bytes is never replaced, whatever it holds, unless force (-f) says so.
    [[nodiscard]] RunFailure refuse_replacing_any(bool force) const;

    // Empties the taken file, unless it was made new just now.
    [[nodiscard]] RunFailure truncate();

    RunFailure write_block(const unsigned char* bytes, std::size_t count) override;
    [[nodiscard]] RunFailure close();

private:
    [[nodiscard]] RunFailure open_by_looks(const char* name, const platform::FileFacts& input, bool at_found);
    [[nodiscard]] bool replaced_without_a_look(bool force) const;
    // One look and one open: changed when the name changed between them and
    // may be looked at again.
    [[nodiscard]] RunFailure open_once(const char* name, const platform::FileFacts& input, bool& changed);
    // The open at the place looked at, the same way.
    [[nodiscard]] RunFailure open_at_place(const platform::FileFacts& input, bool& changed);
    [[nodiscard]] platform::Outcome open_existing();
    [[nodiscard]] RunFailure check_opened(const platform::FileFacts& input, const platform::OutputPlace* looked,
                                          bool& look_again);
    // An open file found to be another than the one looked at.
    void close_unjudged();
    // Standard output's lock is given back before its close: the shell may
    // hold its open file after the run.
    void unlock_standard();
    // The new file is no longer removed by an interrupt.
    void keep_made_file();
    // The input's time, when it is to be kept, before the close.
    [[nodiscard]] RunFailure set_date();

    platform::System& system_;
    platform::File file_{};
    bool open_ = false;
    bool created_ = false;
    // Opened for reading too.
    bool readable_ = false;
    // A duplicate of standard output.
    bool standard_ = false;
    bool locked_standard_ = false;
    platform::FileFacts facts_;
    // The place of the last look at the name, this owner's or the caller's,
    // where a new file is made: its folder is held as long as this owner.
    platform::OutputPlace place_;
    // An interrupt would remove the file made at the place now.
    bool removed_on_interrupt_ = false;
    bool keep_date_ = false;
    platform::FileTime date_{};
};

}  // namespace quorvel
