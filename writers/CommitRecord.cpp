#include "writers/CommitRecord.h"

namespace sarvello {
namespace {

constexpr std::string_view HEADER = "sarvello 1";

bool startsWith(std::string_view line, std::string_view word, std::string_view& rest) {
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word ||
        line[word.size()] != ' ')
        return false;
    rest = line.substr(word.size() + 1);
    return true;
}

}  // namespace

std::string CommitRecord::filesText() const {
    std::string text = std::string(HEADER) + "\n";
    for (const std::string& file : files) text += "file " + file + "\n";
    return text;
}

std::string CommitRecord::commitText(const std::vector<std::string>& files,
                                     const std::vector<bool>& replaces) {
    std::string text = "commit\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += (replaces[i] ? "replace " : "add ") + files[i] + "\n";
    return text + "end\n";
}

std::optional<CommitRecord> CommitRecord::parse(std::string_view text) {
    CommitRecord record;
    // Nothing, or a header cut short: a run killed before its record was written.
    if (std::string(HEADER).append("\n").starts_with(text)) return record;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A last line without its end was cut short: the run stopped writing it.
        if (end == text.npos) break;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.empty() || lines.front() != HEADER) return std::nullopt;
    std::size_t at = 1;
    std::string_view name;
    for (; at < lines.size() && startsWith(lines[at], "file", name); ++at)
        record.files.emplace_back(name);
    if (at == lines.size() || lines[at] != "commit") return record;
    std::vector<bool> replaces;
    for (const std::string& file : record.files) {
        if (++at >= lines.size()) return record;
        const bool replace = startsWith(lines[at], "replace", name);
        if ((!replace && !startsWith(lines[at], "add", name)) || name != file) return record;
        replaces.push_back(replace);
    }
    if (++at < lines.size() && lines[at] == "end") record.replaces = std::move(replaces);
    return record;
}

}  // namespace sarvello
