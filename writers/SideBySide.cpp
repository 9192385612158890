#include "writers/SideBySide.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/WorkerThread.h"
#include "writers/OutputFolder.h"

namespace sarvello {

// What the files of one writing share.
struct SideBySideRun {
    std::mutex lock;
    std::condition_variable news;   // a file's caption, position or end, for the relay
    std::condition_variable turns;  // the next file's turn to be created
    std::size_t nextToCreate = 0;   // under lock
    std::atomic<bool> calledOff{false};
    std::atomic<std::size_t> nextToWrite{0};
};

// The feedback one file's writer talks to on its thread: what it shows is
// kept for the relay, under the run's lock, the bar's position in an atomic.
class FileLane final : public Feedback {
  public:
    struct Message {
        std::string text;
        std::string details;
        bool detailed;
        MessageCaption caption;
        MessageIcon icon;
    };

    FileLane(SideBySideRun& run, std::size_t index) : run(run), index(index) {}

    void showStatus(std::string_view caption) override {
        {
            const std::lock_guard held(run.lock);
            captions.emplace_back(caption);
        }
        run.news.notify_all();
    }
    void beginProgress() override {}
    void setProgress(int to) override {
        position.store(to);
        // Taken once, so that the relay, between its look and its wait, cannot miss it.
        { const std::lock_guard held(run.lock); }
        run.news.notify_all();
    }
    void endProgress() override {}
    void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) override {
        keep({std::string(text), {}, false, caption, icon});
    }
    void showDetailedMessage(std::string_view text, std::string_view details,
                             MessageCaption caption, MessageIcon icon) override {
        keep({std::string(text), std::string(details), true, caption, icon});
    }

    // The writer is done: its result, or what it let out.
    void end(int writerResult, WorkerFailure writerFailure) {
        {
            const std::lock_guard held(run.lock);
            result = writerResult;
            failure = std::move(writerFailure);
            done = true;
        }
        run.news.notify_all();
    }

    // Shown to the user as the writer showed it.
    void showMessagesTo(Feedback& feedback) const {
        for (const Message& m : messages) {
            if (m.detailed)
                feedback.showDetailedMessage(m.text, m.details, m.caption, m.icon);
            else
                feedback.showMessage(m.text, m.caption, m.icon);
        }
    }

    SideBySideRun& run;
    const std::size_t index;       // in the file table
    std::atomic<int> position{-1};  // the bar's last position; -1 before the first
    // Under run.lock; once done, no longer written.
    std::vector<std::string> captions;
    std::vector<Message> messages;
    int error = 0;
    bool done = false;
    int result = 0;
    WorkerFailure failure;

  private:
    void keep(Message message) {
        const std::lock_guard held(run.lock);
        messages.push_back(std::move(message));
    }
};

bool awaitTurnToCreate(FileLane* lane) {
    if (!lane) return true;
    SideBySideRun& run = lane->run;
    std::unique_lock held(run.lock);
    run.turns.wait(held, [&] { return run.nextToCreate >= lane->index || run.calledOff.load(); });
    return !run.calledOff.load();
}

void passTurnToCreate(FileLane* lane) {
    if (!lane) return;
    SideBySideRun& run = lane->run;
    {
        const std::lock_guard held(run.lock);
        if (run.nextToCreate != lane->index) return;
        ++run.nextToCreate;
    }
    run.turns.notify_all();
}

void noteFailure(FileLane* lane, int error) {
    if (!lane) return;
    const std::lock_guard held(lane->run.lock);
    lane->error = error;
}

const std::atomic<bool>* calledOff(const FileLane* lane) {
    return lane ? &lane->run.calledOff : nullptr;
}

bool isCalledOff(const FileLane* lane) {
    return lane && lane->run.calledOff.load();
}

unsigned writingThreads() {
    return std::clamp(machineCores(), 2u, 8u);
}

namespace {

bool writeInOrder(std::span<const CommunicationFile> files, const WriterContext& context) {
    for (const CommunicationFile& file : files)
        if (file.writer(context) != 1) return false;
    return true;
}

WriterContext telling(const WriterContext& context, Feedback& feedback, FileLane* lane) {
    return {context.folder,       context.timetable, context.numberChangeMode,
            context.nonPassengerMode, context.creationDate, feedback,
            context.output,       lane};
}

// What the relay has shown of a file.
struct Shown {
    std::size_t captions = 0;
    int position = -1;
};

// Shows lane's captions and its bar as they come, until its writer is done.
Shown relay(FileLane& lane, Feedback& feedback) {
    Shown shown;
    SideBySideRun& run = lane.run;
    std::unique_lock held(run.lock);
    for (;;) {
        run.news.wait(held, [&] {
            return lane.done || lane.captions.size() > shown.captions ||
                   lane.position.load() > shown.position;
        });
        const bool done = lane.done;
        std::vector<std::string> captions;
        for (std::size_t i = shown.captions; i < lane.captions.size(); ++i)
            captions.push_back(lane.captions[i]);
        shown.captions = lane.captions.size();
        const int position = lane.position.load();
        held.unlock();
        for (const std::string& caption : captions) feedback.showStatus(caption);
        if (position > shown.position) {
            // Seen first past its start, the bar still starts the file at 0.
            if (shown.position < 0 && position > 0) feedback.setProgress(0);
            feedback.setProgress(position);
            shown.position = position;
        }
        if (done) return shown;
        held.lock();
    }
}

// The user's feedback for a file of which the relay has shown a part: that
// part (its caption, its bar up to where it stood) is not shown again.
class Resumed final : public Feedback {
  public:
    Resumed(Feedback& to, Shown shown) : to_(to), shown_(shown) {}

    void showStatus(std::string_view caption) override {
        if (shown_.captions > 0) {
            --shown_.captions;
            return;
        }
        to_.showStatus(caption);
    }
    void beginProgress() override { to_.beginProgress(); }
    void setProgress(int position) override {
        if (position <= shown_.position) return;
        shown_.position = position;
        to_.setProgress(position);
    }
    void endProgress() override { to_.endProgress(); }
    void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) override {
        to_.showMessage(text, caption, icon);
    }
    void showDetailedMessage(std::string_view text, std::string_view details,
                             MessageCaption caption, MessageIcon icon) override {
        to_.showDetailedMessage(text, details, caption, icon);
    }

  private:
    Feedback& to_;
    Shown shown_;
};

// The worker threads, each taking the next file in table order until none
// is left or the writing is called off; stopped and joined at the end,
// whatever ends the relay.
class Workers {
  public:
    Workers(std::span<const CommunicationFile> files, const WriterContext& context,
            unsigned threads)
        : files_(files), context_(context) {
        lanes_.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            lanes_.push_back(std::make_unique<FileLane>(run_, i));
        threads_.reserve(threads);
        try {
            for (unsigned t = 0; t < threads; ++t)
                threads_.push_back(std::make_unique<WorkerThread>([this] { work(); }));
        } catch (const std::system_error&) {
            // A thread the system does not give: those it did write its share.
        } catch (const std::bad_alloc&) {
        }
    }
    ~Workers() { stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    bool started() const { return !threads_.empty(); }
    FileLane& lane(std::size_t index) { return *lanes_[index]; }

    // Calls off the files still being written and waits for their threads.
    void stop() {
        run_.calledOff.store(true);
        { const std::lock_guard held(run_.lock); }
        run_.turns.notify_all();
        for (const std::unique_ptr<WorkerThread>& thread : threads_) thread->join();
    }

  private:
    void work() {
        while (!run_.calledOff.load()) {
            const std::size_t index = run_.nextToWrite.fetch_add(1);
            if (index >= files_.size()) return;
            FileLane& lane = *lanes_[index];
            int result = 0;
            // Nothing a writer lets out leaves this thread: the relay lets it out.
            WorkerFailure failure;
            failure.guard([&] { result = files_[index].writer(telling(context_, lane, &lane)); });
            // Passed here too for a writer that ended before its file's creation.
            passTurnToCreate(&lane);
            lane.end(result, std::move(failure));
        }
    }

    std::span<const CommunicationFile> files_;
    const WriterContext& context_;
    SideBySideRun run_;
    std::vector<std::unique_ptr<FileLane>> lanes_;
    std::vector<std::unique_ptr<WorkerThread>> threads_;
};

}  // namespace

bool writeFiles(std::span<const CommunicationFile> files, const WriterContext& context,
                unsigned threads) {
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, files.size()));
    if (threads <= 1 || !context.output || context.lane) return writeInOrder(files, context);
    Workers workers(files, context, threads);
    if (!workers.started()) return writeInOrder(files, context);
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileLane& lane = workers.lane(i);
        const Shown shown = relay(lane, context.feedback);
        if (lane.result == 1 && !lane.failure.failed()) continue;
        workers.stop();
        if (!lane.failure.failed() && os::isSharedResourceExhausted(lane.error)) {
            // The others' share made it fail, maybe: from this file on, one after the other.
            for (std::size_t k = i; k < files.size(); ++k) context.output->discard(files[k].name);
            Resumed resumed(context.feedback, shown);
            return files[i].writer(telling(context, resumed, nullptr)) == 1 &&
                   writeInOrder(files.subspan(i + 1), context);
        }
        lane.showMessagesTo(context.feedback);
        lane.failure.rethrow();
        return false;
    }
    return true;
}

}  // namespace sarvello
