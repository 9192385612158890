#pragma once
// What a run keeps in its lock file, for the run after it should this one be
// killed or the power cut: first the files it writes (so that their
// temporaries, and only those, are known as its own), then, flushed to the
// disk once every temporary is whole and before the first name changes,
// the commit: which of the files replace an old one. The next run finishes
// a whole commit and removes the temporaries of any other record.
//
//   sarvello 1 0000000123      the record's length in bytes, this line included
//   file LV_PROTO.TXT          one line per file, in the order written
//   commit
//   replace LV_PROTO.TXT       or "add NAME" where no file had the name
//   end
//
// The length says where the record ends, so that the file is never cut
// shorter (some file systems, FAT through FUSE among them, refuse to):
// bytes after it are an earlier run's and are not read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvello {

struct CommitRecord {
    std::vector<std::string> files;
    // The commit, when its record is whole: per file, whether it replaces one.
    std::optional<std::vector<bool>> replaces;

    // The first line, for a record of length bytes.
    static std::string header(std::uint64_t length);
    // The record up to the commit (its header counting only that).
    std::string filesText() const;
    // The commit's own lines, to follow filesText (and a new header).
    static std::string commitText(const std::vector<std::string>& files,
                                  const std::vector<bool>& replaces);

    // The record in text; nothing when the text is not one of ours. An
    // empty text is an empty record: a run killed before it wrote one.
    static std::optional<CommitRecord> parse(std::string_view text);
};

}  // namespace sarvello
