/*
 * Writes the record a run leaves in its lock file and reads it back after an interruption. parse
 * has three outcomes: nothing for a foreign text, the file names alone when the commit is missing
 * or incomplete, and the names with `replaces` when the commit is whole. The commit's lines are
 * matched to the files by position, so both must be written in the same order.
 */
#include "writers/CommitRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sarvello {
namespace {

constexpr std::string_view MARK = "sarvello 1 ";
constexpr std::size_t LENGTH_DIGITS = 10;
// 11 characters of mark, 10 digits and the newline: 22 bytes.
constexpr std::size_t HEADER_SIZE = MARK.size() + LENGTH_DIGITS + 1;

// Wants the word, a space and at least one character more, so "file " with no name fails. `rest`
// is set only on success.
bool startsWith(std::string_view line, std::string_view word, std::string_view& rest) {
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word ||
        line[word.size()] != ' ')
        return false;
    rest = line.substr(word.size() + 1);
    return true;
}

}  // namespace

std::string CommitRecord::header(std::uint64_t length) {
    // Room for the digits, the newline and the closing zero. The fixed width lets a new header
    // take the old one's place without moving what follows.
    char digits[LENGTH_DIGITS + 2];
    std::snprintf(digits, sizeof digits, "%010llu\n", static_cast<unsigned long long>(length));
    return std::string(MARK) + digits;
}

std::string CommitRecord::filesText() const {
    std::string body;
    for (const std::string& file : files) body += "file " + file + "\n";
    // For LV_PROTO.TXT alone the body is 18 bytes, so the header says 0000000040.
    return header(HEADER_SIZE + body.size()) + body;
}

// `replaces` needs an entry for each file.
std::string CommitRecord::commitText(const std::vector<std::string>& files,
                                     const std::vector<bool>& replaces) {
    std::string text = "commit\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (replaces[i] ? "replace " : "add ") + files[i] + "\n";
    return text + "end\n";
}

std::optional<CommitRecord> CommitRecord::parse(std::string_view text) {
    CommitRecord record;
    // Nothing, a header cut short or never reached by the disk: a run killed
    // before its record was written.
    text = text.substr(0, text.find_last_not_of('\0') + 1);
    // A text such as "sarv" or "sarvello 1 00" is a header cut short and gives an empty record;
    // anything else this short is foreign.
    if (text.size() < HEADER_SIZE) {
        const std::string_view mark = text.substr(0, std::min(text.size(), MARK.size()));
        if (MARK.starts_with(mark) &&
            text.substr(mark.size()).find_first_not_of("0123456789") == text.npos)
            return record;
        return std::nullopt;
    }
    if (text.substr(0, MARK.size()) != MARK || text[HEADER_SIZE - 1] != '\n') return std::nullopt;
    std::uint64_t length = 0;
    const char* digits = text.data() + MARK.size();
    if (std::from_chars(digits, digits + LENGTH_DIGITS, length).ptr != digits + LENGTH_DIGITS ||
        length < HEADER_SIZE)
        return std::nullopt;
    // A record longer than what was read was cut short by a power failure:
    // only its files, flushed long before, are whole.
    text = text.substr(HEADER_SIZE, length - HEADER_SIZE);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A last line without its newline may be cut in the middle of a name, so it is dropped.
        if (end == text.npos) break;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    std::size_t at = 0;
    std::string_view name;
    for (; at < lines.size() && startsWith(lines[at], "file", name); ++at)
        record.files.emplace_back(name);
    if (at == lines.size() || lines[at] != "commit") return record;
    std::vector<bool> replaces;
    // The commit must name every file again in the same order; any difference returns the files
    // without it.
    for (const std::string& file : record.files) {
        if (++at >= lines.size()) return record;
        const bool replace = startsWith(lines[at], "replace", name);
        if ((!replace && !startsWith(lines[at], "add", name)) || name != file) return record;
        replaces.push_back(replace);
    }
    // Only the closing "end" proves the commit whole, so `replaces` is handed over no sooner.
    if (++at < lines.size() && lines[at] == "end") record.replaces = std::move(replaces);
    return record;
}

}  // namespace sarvello
