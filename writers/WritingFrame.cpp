/*
 * Runs a writer's record production inside one sequence: show the caption, create the file in the
 * shared or an own folder, let the callback fill it, then finish it. Progress counts units and
 * turns the bar's movements into checks whether the file was called off. A write error stays in
 * the TextFile until the end, so the callback returns nothing.
 */
#include "writers/WritingFrame.h"

#include <new>
#include <optional>

#include "platform/FaultPoint.h"
#include "platform/OutOfMemory.h"
#include "writers/OutputFolder.h"
#include "writers/SideBySide.h"

namespace sarvello {

Progress::Progress(Feedback* feedback, std::int64_t units, const std::atomic<bool>* calledOff)
    : feedback_(feedback), calledOff_(calledOff), units_(units) {
    // Without feedback, or with no units, nextChange_ keeps its maximum, so update never runs and
    // never divides by zero.
    if (!feedback_) return;
    feedback_->setProgress(0);
    if (units_ > 0) nextChange_ = (units_ + 99) / 100;
}

// With 250 units the first threshold is 3, giving position 1; the next is (2 * 250 + 99) / 100 =
// 5, giving 2.
bool Progress::update() {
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
    return calledOff_ && calledOff_->load(std::memory_order_relaxed);
}

int writeCommunicationFile(const WriterContext& context, std::string_view fileName,
                           std::int64_t progressUnits,
                           const std::function<void(RecordOutput&)>& produce) {
    Feedback& feedback = context.feedback;
    FileLane* const lane = context.lane;
    const std::string caption = std::string("Generazione ").append(fileName);
    feedback.showStatus(caption);
    Progress progress(progressUnits == NO_PROGRESS ? nullptr : &feedback, progressUnits,
                      calledOff(lane));

    std::optional<OutputFolder> alone;
    OutputFolder* folder = context.output;
    if (!folder) {
        alone.emplace(context.folder, feedback);
        if (!alone->open({&fileName, 1}, {})) return 0;
        folder = &*alone;
    }
    // Declared after alone, so an early return closes the file before that folder object is
    // destroyed.
    TextFile file;
    if (!awaitTurnToCreate(lane)) return 0;
    const bool created = folder->create(fileName, file, feedback);
    // Passed on before created is checked, so a failed creation gives up the turn too.
    passTurnToCreate(lane);
    if (!created) {
        noteFailure(lane, file.error());
        return 0;
    }
    faultPoint("created " + std::string(fileName));
    RecordOutput output(file, progress);
    try {
        produce(output);
    } catch (const std::bad_alloc&) {
        // The unfinished temporary goes with the run's folder.
        feedback.showMessage(outOfMemoryMessage(caption), MessageCaption::Export,
                             MessageIcon::Error);
        return 0;
    }
    // Called off, the file's result no longer counts.
    if (isCalledOff(lane)) return 0;
    if (!folder->finish(fileName, file, feedback)) {
        noteFailure(lane, file.error());
        return 0;
    }
    // A folder from the context is left uncommitted here; only one opened above is committed.
    return alone && !alone->commit() ? 0 : 1;
}

}  // namespace sarvello
