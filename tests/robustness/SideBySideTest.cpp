// The communication's files written several at once, on the whole sample
// into real folders: the user sees what the files written one after the
// other show, all of it from the thread that asked for them, and when
// several fail the one reported is the first in table order, whichever
// failed first; the folder then holds what it held. Threads are held at the
// program's own fault points, never waited for by timing.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "support/FileSizeLimit.h"
#include "tests/robustness/RobustnessSupport.h"
#include "platform/FaultPoint.h"
#include "writers/CommunicationWriters.h"
#include "writers/OutputFolder.h"
#include "writers/SideBySide.h"

namespace sarvello::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const std::chrono::year_month_day CREATED{std::chrono::year{2026}, std::chrono::month{1},
                                          std::chrono::day{15}};

// Every call in order, with the thread that made it.
class CallLog : public Feedback {
  public:
    struct Call {
        std::string caption;  // for showStatus
        int position = -1;    // for setProgress
        std::string message;  // for a message, with its details
        std::thread::id thread = std::this_thread::get_id();
    };
    std::vector<Call> calls;

    void showStatus(std::string_view caption) override { calls.emplace_back().caption = caption; }
    void beginProgress() override {}
    void setProgress(int position) override { calls.emplace_back().position = position; }
    void endProgress() override {}
    void showMessage(std::string_view text, MessageCaption, MessageIcon) override {
        calls.emplace_back().message = text;
    }
    void showDetailedMessage(std::string_view text, std::string_view details, MessageCaption,
                             MessageIcon) override {
        calls.emplace_back().message = std::string(text) + "|" + std::string(details);
    }

    // The captions in order, each with the positions shown after it.
    std::vector<std::pair<std::string, std::vector<int>>> bars() const {
        std::vector<std::pair<std::string, std::vector<int>>> bars;
        for (const Call& call : calls) {
            if (!call.caption.empty()) bars.push_back({call.caption, {}});
            if (call.position >= 0 && !bars.empty()) bars.back().second.push_back(call.position);
        }
        return bars;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const Call& call : calls)
            if (!call.message.empty()) texts.push_back(call.message);
        return texts;
    }
};

// Whether part is made of elements of whole, in whole's order.
bool isSubsequence(const std::vector<int>& part, const std::vector<int>& whole) {
    std::size_t at = 0;
    for (const int value : part) {
        while (at < whole.size() && whole[at] != value) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

class SideBySide : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sample_ = new LoadedSample; }
    static void TearDownTestSuite() { delete sample_; }

    // The communication written into out, threads files at once, as the
    // generation writes it; false when it failed.
    static bool write(const fs::path& out, unsigned threads, Feedback& feedback) {
        OutputFolder folder(out, feedback);
        const WriterContext context{out, sample_->timetable, 0, 0, CREATED, feedback, &folder};
        return folder.open(COMMUNICATION_FILE_NAMES, sample_->database) &&
               writeFiles(COMMUNICATION_FILES, context, threads) && folder.commit();
    }

    // A folder holding an older communication, each file with a line of its own.
    static fs::path oldFolder(const TempFolder& work, Files& old) {
        const fs::path out = work.path() / "out";
        fs::create_directory(out);
        CallLog ignored;
        EXPECT_TRUE(write(out, 1, ignored));
        for (const auto& [name, bytes] : filesUnder(out)) {
            old[name] = bytes + "precedente\r\n";
            writeBytes(out / name, old[name]);
        }
        return out;
    }

    static inline LoadedSample* sample_ = nullptr;
};

TEST_F(SideBySide, ShowsWhatTheFilesOneAfterTheOtherShowFromTheCallingThread) {
    TempFolder work;
    CallLog inOrder;
    ASSERT_TRUE(write(work.path(), 1, inOrder));
    const Files expected = filesUnder(work.path());
    const auto reference = inOrder.bars();
    ASSERT_EQ(reference.size(), COMMUNICATION_FILES.size());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder into;
        CallLog shown;
        ASSERT_TRUE(write(into.path(), COMMUNICATION_FILES.size(), shown));
        EXPECT_TRUE(filesUnder(into.path()) == expected);
        for (const CallLog::Call& call : shown.calls)
            EXPECT_EQ(call.thread, std::this_thread::get_id());
        const auto bars = shown.bars();
        ASSERT_EQ(bars.size(), reference.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto& [caption, positions] = bars[i];
            EXPECT_EQ(caption, reference[i].first);
            // Some of the positions, none shown twice or going back, the first and the last.
            EXPECT_TRUE(isSubsequence(positions, reference[i].second)) << caption;
            EXPECT_EQ(positions.empty(), reference[i].second.empty()) << caption;
            if (!positions.empty()) {
                EXPECT_EQ(positions.front(), reference[i].second.front()) << caption;
                EXPECT_EQ(positions.back(), reference[i].second.back()) << caption;
            }
        }
        EXPECT_TRUE(shown.messages().empty());
    }
}

// What the fault points do to the run's threads in a case.
struct Held {
    std::mutex lock;
    std::condition_variable changed;
    bool periodFailing = false;
    bool holdDetail = false;  // LV_DTORA.TXT waits until LV_PERIOD.TXT fails
    fs::path out;
    std::set<std::string> atPeriod;  // what out holds once LV_PERIOD.TXT is made
};
Held held;

void holdAtCreation(std::string_view point) {
    if (point == "created LV_PERIOD.TXT") {
        {
            const std::lock_guard guard(held.lock);
            held.periodFailing = true;
            held.atPeriod = entriesOf(held.out);
        }
        held.changed.notify_all();
        throw std::bad_alloc();
    }
    if (point == "created LV_DTORA.TXT" && held.holdDetail) {
        std::unique_lock guard(held.lock);
        held.changed.wait(guard, [] { return held.periodFailing; });
    }
}

TEST_F(SideBySide, TheFirstFileInTableOrderThatFailedIsReportedAndTheFolderKeepsWhatItHeld) {
    const std::string detail = "LV_DTORA.TXT";
    const struct {
        const char* name;
        bool holdDetail;
        bool sizeLimited;  // below LV_DTORA.TXT, above every file before it
        bool throws;       // what LV_PERIOD.TXT's writer lets out, as alone
        std::size_t captions;
    } cases[] = {
        // LV_PERIOD.TXT fails first; LV_DTORA.TXT, before it, fails after.
        {"a later file fails first", true, true, false, 5},
        {"a writer lets memory running out go", false, false, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder work;
        Files old;
        const fs::path out = oldFolder(work, old);
        const std::size_t limit = old.at(detail).size() / 2;
        for (std::size_t i = 0; i < 4; ++i)
            ASSERT_LT(old.at(std::string(COMMUNICATION_FILE_NAMES[i])).size(), limit);
        held.periodFailing = false;
        held.holdDetail = c.holdDetail;
        held.out = out;
        holdAtFaultPoints(holdAtCreation);
        CallLog shown;
        bool threw = false;
        {
            std::optional<FileSizeLimit> limited;
            if (c.sizeLimited) {
                ASSERT_TRUE(limited.emplace(limit).set());
            }
            try {
                EXPECT_FALSE(write(out, COMMUNICATION_FILES.size(), shown));
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        holdAtFaultPoints(nullptr);
        EXPECT_EQ(threw, c.throws);
        if (c.sizeLimited)
            EXPECT_EQ(shown.messages(),
                      std::vector<std::string>{"Errore scrittura\n\n" + (out / detail).string() +
                                               "|Causa: il file supera la dimensione massima "
                                               "consentita"});
        else
            EXPECT_TRUE(shown.messages().empty());
        EXPECT_EQ(shown.bars().size(), c.captions);
        // The temporaries are made in table order.
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_TRUE(held.atPeriod.count(std::string(COMMUNICATION_FILE_NAMES[i]) +
                                            std::string(TEMPORARY_SUFFIX)))
                << COMMUNICATION_FILE_NAMES[i];
        EXPECT_TRUE(filesUnder(out) == old);
        EXPECT_EQ(entriesOf(out), communicationFileSet());
    }
}

}  // namespace
}  // namespace sarvello::testing
