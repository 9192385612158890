/*
 * Decides whether two paths may lead to one file by two tests: the identity the file system
 * reports, and the text of the names once folded to lower case. The file test falls back on the
 * folder test for the two parents, which needs folders that exist and, where their identities
 * differ, share a device. No state is kept: each call inspects the paths afresh.
 */
#include "platform/SameFile.h"

#include "platform/FileSystem.h"

namespace sarvello {
namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Upper-case letters of Latin-1 and Latin Extended-A to their lower case
// (in Extended-A the pairs stand side by side; the few that break the rule
// fold to a neighbour, which only makes the comparison stricter).
char32_t lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign: 32 further on stands the division sign, not its lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // Setting the low bit joins a pair: 0x100 and 0x101 both give 0x101.
    if (c >= 0x100 && c <= 0x17F) return c | 1;
    return c;
}

std::filesystem::path absoluteOf(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    absolute = (error ? path : absolute).lexically_normal();
    // "/a/b/" normalises to a path with an empty last part; its parent is "/a/b", so a closing
    // slash makes no difference.
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::string foldNameCase(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Two-byte UTF-8 (U+0080 to U+07FF); anything else is kept as it is.
        if ((byte & 0xE0) == 0xC0 && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            // For example C3 89 gives 0xC9, which lower turns into 0xE9, written back as C3 A9.
            const char32_t c = (char32_t{byte} & 0x1F) << 6 |
                               (static_cast<unsigned char>(name[i + 1]) & 0x3F);
            appendUtf8(out, lower(c));
            ++i;
        } else {
            out += byte < 0x80 ? static_cast<char>(lower(byte)) : name[i];
        }
    }
    return out;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return foldNameCase(a) == foldNameCase(b);
}

bool maybeSameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    os::EntryInfo first, second;
    if (os::inspectPath(a, first) != 0 || os::inspectPath(b, second) != 0) return false;
    if (first.kind == os::EntryKind::Missing || second.kind == os::EntryKind::Missing) return false;
    if (first.id == second.id) return true;
    return first.id.device == second.id.device &&
           sameNameIgnoringCase(absoluteOf(a).string(), absoluteOf(b).string());
}

bool maybeSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    os::EntryInfo first, second;
    if (os::inspectPath(a, first) == 0 && os::inspectPath(b, second) == 0 &&
        first.kind != os::EntryKind::Missing && first.id == second.id)
        return true;
    // Reached also when neither file exists yet: the names decide then, provided both folders
    // exist.
    return sameNameIgnoringCase(a.filename().string(), b.filename().string()) &&
           maybeSameFolder(folderOf(a), folderOf(b));
}

}  // namespace sarvello
