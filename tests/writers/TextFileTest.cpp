// The output file on a real folder, over many buffers: formatted records and
// long appends reach the disk whole and in their order while full buffers
// are written meanwhile, and a write that fails there fails the file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "WriterTestSupport.h"
#include "support/FileSizeLimit.h"
#include "writers/TextFile.h"

namespace sarvello::testing {
namespace {

constexpr std::size_t BUFFER = TextFile::BUFFER_SIZE;

// Record n: its number and a run of letters, of a length that varies.
std::string recordText(std::size_t n) {
    std::string text = std::to_string(n) + ":";
    text.append(n % 97 + 1, static_cast<char>('a' + n % 26));
    return text + "\r\n";
}

// Writes records until the file holds at least bytes, with an append of
// appendSize every appendEvery records (0: none); returns what was written.
std::string fill(TextFile& file, std::size_t bytes, std::size_t appendEvery,
                 std::size_t appendSize) {
    std::string expected;
    for (std::size_t n = 0; expected.size() < bytes; ++n) {
        if (appendEvery > 0 && n % appendEvery == appendEvery - 1) {
            const std::string chunk(appendSize, static_cast<char>('A' + n % 26));
            file.write(chunk.data(), chunk.size());
            expected += chunk;
            continue;
        }
        const std::string text = recordText(n);
        char* room = file.room(text.size());
        if (!room) break;
        std::memcpy(room, text.data(), text.size());
        file.commit(room + text.size());
        expected += text;
    }
    return expected;
}

// A file created in a folder of its own.
struct NewFile {
    TempFolder folder;
    os::Handle dir;
    TextFile file;

    bool created() { return os::openFolder(folder.path(), dir) == 0 && file.create(dir, "out.txt"); }
    std::filesystem::path path() const { return folder.path() / "out.txt"; }
};

TEST(TextFile, WritesEveryByteInOrderAcrossBuffers) {
    const struct {
        const char* name;
        std::size_t bytes;
        std::size_t appendEvery;
        std::size_t appendSize;
    } cases[] = {
        {"less than a buffer", BUFFER / 3, 0, 0},
        {"records over many buffers", 5 * BUFFER + 123, 0, 0},
        {"appends longer than a buffer among them", 6 * BUFFER, 20'000, 2 * BUFFER + 7},
        {"short appends among them", 3 * BUFFER, 50, 4'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewFile made;
        ASSERT_TRUE(made.created());
        TextFile& file = made.file;
        const std::string expected = fill(file, c.bytes, c.appendEvery, c.appendSize);
        EXPECT_TRUE(file.close());
        EXPECT_TRUE(readBytes(made.path()) == expected);
    }
}

// Past a file-size limit the write fails with EFBIG, as on a full disk: the
// file takes no more bytes soon after, and close says it failed, also when
// the failing bytes were the last handed to the system before close.
TEST(TextFile, AWriteThatFailsMeanwhileFailsTheFile) {
    const struct {
        const char* name;
        std::size_t limit;
        std::size_t bytes;
    } cases[] = {
        {"failing in the middle", 2 * BUFFER + BUFFER / 2, 8 * BUFFER},
        {"failing in the last full buffer", BUFFER + BUFFER / 2, 2 * BUFFER + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewFile made;
        ASSERT_TRUE(made.created());
        TextFile& file = made.file;
        const FileSizeLimit limited(c.limit);
        ASSERT_TRUE(limited.set());
        const std::string written = fill(file, c.bytes, 0, 0);
        EXPECT_LT(written.size(), c.limit + 3 * BUFFER);  // refused within a buffer or two
        EXPECT_FALSE(file.close());
        EXPECT_EQ(file.error(), EFBIG);
    }
}

}  // namespace
}  // namespace sarvello::testing
