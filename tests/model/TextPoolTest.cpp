// The pool of repeated texts: each text kept once, its view the same on
// every request, however many texts came between.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/TextPool.h"

namespace sarvello {
namespace {

TEST(TextPoolTest, EachTextIsKeptOnceWhileThePoolGrows) {
    TextPool pool;
    std::vector<std::string> texts;
    // Enough for the slots to grow several times; texts alike but for a byte or their length.
    for (int i = 0; i < 5000; ++i) texts.push_back("S" + std::to_string(i));
    for (int i = 0; i < 50; ++i) texts.push_back(std::string(static_cast<std::size_t>(i + 1), 'x'));
    texts.push_back(std::string("a\0b", 3));
    texts.push_back(std::string("a\0c", 3));
    std::vector<std::string_view> first;
    for (const std::string& text : texts) {
        first.push_back(pool.intern(text));
        EXPECT_EQ(first.back(), text);
        EXPECT_NE(static_cast<const void*>(first.back().data()), text.data());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string copy = texts[i];
        EXPECT_EQ(pool.intern(copy).data(), first[i].data()) << texts[i];
    }
    EXPECT_TRUE(pool.intern("").empty());
}

}  // namespace
}  // namespace sarvello
