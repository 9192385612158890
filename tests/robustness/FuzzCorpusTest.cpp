// The inputs the fuzzer once crashed on (tests/fuzz/corpus): each now loads,
// or ends in one failure message of the load. Run under the sanitizers, an
// input whose crash was undefined behaviour fails again if it comes back.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/Conversion.h"
#include "support/RecordingFeedback.h"
#include "tests/robustness/RobustnessSupport.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS = fs::path(SARVELLO_SOURCE_DIR) / "tests/fuzz/corpus";

std::vector<std::string> corpusFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CORPUS))
        if (entry.is_regular_file()) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FuzzCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpus, LoadsOrEndsInOneFailureMessage) {
    TempFolder folder;
    const fs::path path = folder.path() / GetParam();
    fs::copy_file(CORPUS / GetParam(), path);
    const std::vector<std::string> messages = messagesOfLoad(path);
    ASSERT_LE(messages.size(), 1u);
    if (messages.empty()) return;
    const std::string& text = messages[0];
    const bool known = text.starts_with("Errore in fase di apertura del database\n\n") ||
                       text.starts_with("Errore sintassi SQL\n\n") ||
                       text.starts_with("Errore estrazione Select SQL\n\n") ||
                       text.starts_with("Errore lettura riga successiva\n\n") ||
                       text.starts_with("Errore campo (#");
    EXPECT_TRUE(known) << text;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzCorpus, ::testing::ValuesIn(corpusFiles()),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace sarvello::testing
