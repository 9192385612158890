#pragma once
// The frame every communication writer runs in: the caption, the progress
// bar, the path, creating the file, its records, closing it, and the two
// failure messages. A writer gives only its file name, its progress units and
// the records it produces.

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/Feedback.h"
#include "writers/CommunicationWriters.h"
#include "writers/RecordFormat.h"
#include "writers/TextFile.h"

namespace sarvello {

// The progress bar over N units: position k * 100 / N after the k-th unit,
// handed to the feedback only when it changes.
class Progress {
  public:
    // calledOff (may be null): set when the file is no longer wanted.
    Progress(Feedback* feedback, std::int64_t units,
             const std::atomic<bool>* calledOff = nullptr);
    // One unit done; true once the file has been called off (looked at as
    // the bar moves, a hundred times a file).
    bool advance() { return ++done_ >= nextChange_ && update(); }

  private:
    bool update();

    Feedback* feedback_;
    const std::atomic<bool>* calledOff_;
    std::int64_t units_;
    std::int64_t done_ = 0;
    std::int64_t nextChange_ = std::numeric_limits<std::int64_t>::max();
    int position_ = 0;
};

// What a writer produces its records into.
class RecordOutput {
  public:
    RecordOutput(TextFile& file, Progress& progress) : file_(file), progress_(progress) {}

    // One progress unit done: call it for every unit, also one that yields
    // no record. A file called off takes no more records.
    void advance() {
        if (progress_.advance()) file_.stop();
    }

    // Formats and appends one record; false once the file has failed, after
    // which the writer stops.
    template <FormatText F, typename... Args>
    [[gnu::always_inline]] bool record(const Args&... args) {
        const std::size_t bound = recordBound<F>(args...);
        if (char* room = file_.room(bound)) {
            file_.commit(formatRecord<F>(room, args...));
            return true;
        }
        if (!file_.good()) return false;
        // Longer than the whole buffer: built on its own.
        std::string text(bound, '\0');
        const char* end = formatRecord<F>(text.data(), args...);
        file_.write(text.data(), static_cast<std::size_t>(end - text.data()));
        return file_.good();
    }

  private:
    TextFile& file_;
    Progress& progress_;
};

// Progress units of a writer that shows no progress.
inline constexpr std::int64_t NO_PROGRESS = -1;

// Runs the frame for the file fileName, written into context.output (or, for
// a writer run on its own, put in place in context.folder at once); produce
// writes the records. Returns 1, or 0 after telling the user what failed.
int writeCommunicationFile(const WriterContext& context, std::string_view fileName,
                           std::int64_t progressUnits,
                           const std::function<void(RecordOutput&)>& produce);

}  // namespace sarvello
