#include "writers/WritingFrame.h"

#include <new>
#include <optional>

#include "platform/OutOfMemory.h"
#include "writers/OutputFolder.h"

namespace sarvello {

Progress::Progress(Feedback* feedback, std::int64_t units) : feedback_(feedback), units_(units) {
    if (!feedback_) return;
    feedback_->setProgress(0);
    if (units_ > 0) nextChange_ = (units_ + 99) / 100;
}

void Progress::update() {
    // In floating point and truncated, as the bar has always been driven.
    const int position =
        static_cast<int>(static_cast<double>(done_) * 100.0 / static_cast<double>(units_));
    if (position != position_) {
        position_ = position;
        feedback_->setProgress(position);
    }
    // The first unit count whose position is the next one up.
    nextChange_ = (static_cast<std::int64_t>(position_ + 1) * units_ + 99) / 100;
    if (nextChange_ <= done_) nextChange_ = done_ + 1;
}

int writeCommunicationFile(const WriterContext& context, std::string_view fileName,
                           std::int64_t progressUnits,
                           const std::function<void(RecordOutput&)>& produce) {
    Feedback& feedback = context.feedback;
    const std::string caption = std::string("Generazione ").append(fileName);
    feedback.showStatus(caption);
    Progress progress(progressUnits == NO_PROGRESS ? nullptr : &feedback, progressUnits);

    std::optional<OutputFolder> alone;
    OutputFolder* folder = context.output;
    if (!folder) {
        alone.emplace(context.folder, feedback);
        if (!alone->open({&fileName, 1}, {})) return 0;
        folder = &*alone;
    }
    TextFile file;
    if (!folder->create(fileName, file)) return 0;
    RecordOutput output(file, progress);
    try {
        produce(output);
    } catch (const std::bad_alloc&) {
        // The unfinished temporary goes with the run's folder.
        feedback.showMessage(outOfMemoryMessage(caption), MessageCaption::Export,
                             MessageIcon::Error);
        return 0;
    }
    if (!folder->finish(fileName, file)) return 0;
    return alone && !alone->commit() ? 0 : 1;
}

}  // namespace sarvello
