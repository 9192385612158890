#include "writers/OutputFolder.h"

#include <cerrno>

#include "platform/FaultPoint.h"
#include "platform/PendingFiles.h"
#include "platform/SameFile.h"
#include "platform/SystemReason.h"
#include "writers/CommitRecord.h"

namespace sarvello {
namespace {

constexpr std::string_view SPECIAL_FILE =
    "il nome è occupato da un file speciale (un dispositivo, "
    "una pipe o un socket)";
constexpr std::string_view IS_THE_DATABASE = "il file è il database da convertire";
constexpr std::string_view NOT_A_LOCK =
    "il nome è occupato da un file che non è di una generazione della comunicazione";
// More than a record of ours ever holds.
constexpr std::size_t RECORD_LIMIT = 1 << 16;
// Each step of placing a set, where a test can stop the run.
constexpr std::string_view COMMIT_STEP = "commit";

std::string folderInUse(const std::filesystem::path& folder) {
    return "La cartella\n\n" + folder.string() +
           "\n\nè in uso da un'altra generazione della comunicazione Comvex.\n"
           "Attendere che sia terminata, poi ripetere la generazione.";
}

// Why an entry that is not a regular file cannot stand in a file's place.
std::string notARegularFile(os::EntryKind kind) {
    if (kind == os::EntryKind::Link) return systemReason(ELOOP);
    if (kind == os::EntryKind::Folder) return systemReason(EISDIR);
    return std::string(SPECIAL_FILE);
}

std::string temporaryOf(std::string_view name) {
    return std::string(name).append(TEMPORARY_SUFFIX);
}

std::string oldCopyOf(std::string_view name) {
    return std::string(name).append(OLD_COPY_SUFFIX);
}

bool standsThere(const os::Handle& dir, const std::string& name) {
    os::EntryInfo entry;
    return os::inspect(dir, name, entry) == 0 && entry.kind != os::EntryKind::Missing;
}

// A step of placing, with the point where a test can stop the run after it.
os::Error step(os::Error error) {
    faultPoint(COMMIT_STEP);
    return error;
}

// Signals wait while names change: a set is placed whole or not begun.
class Placing {
  public:
    Placing() { pending::beginPlacing(); }
    ~Placing() { pending::endPlacing(placed); }
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;

    bool placed = false;  // this run's set is in place
};

}  // namespace

OutputFolder::OutputFolder(std::filesystem::path folder, Feedback& feedback)
    : folder_(std::move(folder)), feedback_(feedback) {}

OutputFolder::~OutputFolder() {
    if (keepRecord_) return;
    removeTemporaries();
    if (lock_.isOpen() && lockOurs_) {
        // Removed while still held: a run waiting on the old file sees it gone and takes a new one.
        os::remove(dir_, std::string(LOCK_FILE_NAME));
        pending::drop(lockSlot_);
    }
}

bool OutputFolder::open(std::span<const std::string_view> finalNames,
                        const std::filesystem::path& database) {
    // The first file the run makes, named when the folder itself cannot be taken.
    firstName_ = finalNames.empty() ? LOCK_FILE_NAME : finalNames.front();
    os::EntryInfo info;
    if (!database.empty() && os::inspectPath(database, info) == 0 &&
        info.kind != os::EntryKind::Missing) {
        databaseKnown_ = true;
        databaseId_ = info.id;
    }
    if (!database.empty()) {
        databaseName_ = database.filename().string();
        databaseBeside_ = maybeSameFolder(
            folder_, database.has_parent_path() ? database.parent_path() : ".");
    }
    if (const os::Error error = os::openFolder(folder_, dir_)) {
        cannotCreate(firstName_, systemReason(error));
        return false;
    }
    if (!lock()) return false;
    std::string text(RECORD_LIMIT, '\0');
    std::size_t got = 0;
    const os::Error unread = os::read(lock_, text.data(), text.size(), got);
    text.resize(got);
    const std::optional<CommitRecord> found = CommitRecord::parse(text);
    if (!unread && !found) {
        cannotCreate(LOCK_FILE_NAME, std::string(NOT_A_LOCK));
        return false;
    }
    lockOurs_ = true;
    lockSlot_ = pending::add(dir_, LOCK_FILE_NAME.data());
    pending::made(lockSlot_);
    if (unread) {
        cannotCreate(LOCK_FILE_NAME, systemReason(unread));
        return false;
    }
    if (!recover(*found)) return false;
    CommitRecord record;
    for (std::string_view name : finalNames) record.files.emplace_back(name);
    const std::string own = record.filesText();
    os::Error error = step(os::writeAt(lock_, 0, own));
    if (!error) error = step(os::syncFile(lock_));
    if (error) {
        cannotCreate(LOCK_FILE_NAME, systemReason(error));
        return false;
    }
    recordEnd_ = own.size();
    for (std::string_view name : finalNames)
        if (!checked(name, feedback_)) return false;
    return true;
}

bool OutputFolder::lock() {
    const std::string name(LOCK_FILE_NAME);
    // A few tries: the file may be removed by the run that held it between our open and our lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        os::EntryInfo named;
        if (const os::Error error = os::inspect(dir_, name, named)) {
            cannotCreate(name, systemReason(error));
            return false;
        }
        if (named.kind != os::EntryKind::Missing && named.kind != os::EntryKind::Regular) {
            cannotCreate(name, notARegularFile(named.kind));
            return false;
        }
        if (isTheDatabase(name, named)) {
            cannotCreate(name, std::string(IS_THE_DATABASE));
            return false;
        }
        os::Handle file;
        if (const os::Error error = os::openOrCreate(dir_, name, file)) {
            cannotCreate(name, systemReason(error));
            return false;
        }
        os::EntryInfo held;
        if (os::inspect(file, held) != 0 || held.kind != os::EntryKind::Regular) {
            cannotCreate(name, std::string(SPECIAL_FILE));
            return false;
        }
        if (const os::Error error = os::lockAlone(file)) {
            if (error == EWOULDBLOCK) {
                feedback_.showMessage(folderInUse(folder_), MessageCaption::Export,
                                      MessageIcon::Warning);
            } else {
                cannotCreate(name, systemReason(error));
            }
            return false;
        }
        if (os::inspect(dir_, name, named) == 0 && named.kind == os::EntryKind::Regular &&
            named.id == held.id) {
            lock_ = std::move(file);
            return true;
        }
    }
    cannotCreate(name, systemReason(EBUSY));
    return false;
}

// A whole commit is finished; short of one, the temporaries the record names
// go (a regular file only, never the database). Failing that, the record
// stays for the next run. Signals wait meanwhile, as while a set is placed.
bool OutputFolder::recover(const CommitRecord& record) {
    const Placing placing;
    std::string failedName;
    os::Error error = 0;
    bool done = true;
    if (record.replaces) {
        done = placeNew(record.files, *record.replaces, failedName, error) &&
               removeOldCopies(record.files, *record.replaces, failedName, error);
    } else {
        for (const std::string& file : record.files) {
            const std::string temporary = temporaryOf(file);
            os::EntryInfo entry;
            if (os::inspect(dir_, temporary, entry) != 0 ||
                entry.kind != os::EntryKind::Regular || isTheDatabase(temporary, entry))
                continue;
            if (const os::Error e = os::remove(dir_, temporary); e && e != ENOENT) {
                failedName = file;
                error = e;
                done = false;
                break;
            }
        }
    }
    if (!done) {
        leaveRecord();
        // A commit not finished is a write that failed; a temporary in the
        // way, a file that cannot be made.
        if (record.replaces)
            writeFailed(failedName, systemReason(error));
        else
            cannotCreate(failedName, systemReason(error));
    }
    return done;
}

// The record made to end after tail, written where the files' part ends.
bool OutputFolder::writeRecord(const std::string& tail, std::string& reason) {
    os::Error error = tail.empty() ? 0 : step(os::writeAt(lock_, recordEnd_, tail));
    if (!error) error = step(os::writeAt(lock_, 0, CommitRecord::header(recordEnd_ + tail.size())));
    if (!error) error = step(os::syncFile(lock_));
    if (error) reason = systemReason(error);
    return !error;
}

bool OutputFolder::isTheDatabase(const std::string& name, const os::EntryInfo& entry) const {
    if (databaseBeside_ && sameNameIgnoringCase(name, databaseName_)) return true;
    return databaseKnown_ && entry.kind != os::EntryKind::Missing && entry.id == databaseId_;
}

std::string OutputFolder::checkFinal(std::string_view finalName, Final& final) const {
    const std::string name(finalName);
    final.name = name;
    final.exists = false;
    os::EntryInfo entry;
    if (const os::Error error = os::inspect(dir_, name, entry)) return systemReason(error);
    if (isTheDatabase(name, entry)) return std::string(IS_THE_DATABASE);
    if (entry.kind == os::EntryKind::Missing) return std::string();
    if (entry.kind != os::EntryKind::Regular) return notARegularFile(entry.kind);
    // A file the user may not write is not replaced either.
    if (const os::Error error = os::checkWritable(dir_, name)) return systemReason(error);
    final.exists = true;
    final.permissions = entry.permissions;
    return std::string();
}

std::string OutputFolder::checkFree(const std::string& name) const {
    os::EntryInfo entry;
    if (const os::Error error = os::inspect(dir_, name, entry)) return systemReason(error);
    if (isTheDatabase(name, entry)) return std::string(IS_THE_DATABASE);
    if (entry.kind == os::EntryKind::Missing) return std::string();
    return "il nome " + name + ", che serve alla scrittura, è occupato da un file che non è " +
           "di una generazione della comunicazione";
}

const OutputFolder::Final* OutputFolder::checked(std::string_view fileName, Feedback& tell) {
    for (const Final& final : finals_)
        if (final.name == fileName) return &final;
    Final final;
    std::string reason = checkFinal(fileName, final);
    if (reason.empty()) reason = checkFree(temporaryOf(fileName));
    if (reason.empty()) reason = checkFree(oldCopyOf(fileName));
    if (!reason.empty()) {
        cannotCreate(fileName, reason, &tell);
        return nullptr;
    }
    finals_.push_back(std::move(final));
    return &finals_.back();
}

bool OutputFolder::create(std::string_view fileName, TextFile& file, Feedback& tell) {
    const std::lock_guard held(filesLock_);
    const Final* final = checked(fileName, tell);
    if (!final) return false;
    Staged staged{std::string(fileName)};
    const std::string temporary = temporaryOf(fileName);
    staged.slot = pending::add(dir_, temporary.c_str());
    if (!file.create(dir_, temporary)) {
        pending::drop(staged.slot);
        cannotCreate(fileName, systemReason(file.error()), &tell);
        return false;
    }
    pending::made(staged.slot);
    if (final->exists) os::setPermissions(file.handle(), final->permissions);
    staged_.push_back(std::move(staged));
    return true;
}

bool OutputFolder::finish(std::string_view fileName, TextFile& file, Feedback& tell) {
    if (!file.close()) {
        writeFailed(fileName, systemReason(file.error()), &tell);
        return false;
    }
    const std::lock_guard held(filesLock_);
    for (Staged& staged : staged_)
        if (staged.name == fileName) staged.finished = true;
    return true;
}

void OutputFolder::discard(std::string_view fileName) {
    const std::lock_guard held(filesLock_);
    std::erase_if(staged_, [&](Staged& staged) {
        if (staged.name != fileName) return false;
        if (staged.present) {
            os::remove(dir_, temporaryOf(staged.name));
            pending::drop(staged.slot);
        }
        return true;
    });
}

bool OutputFolder::commit() {
    std::vector<std::string> names;
    std::vector<bool> replaces;
    for (Staged& staged : staged_) {
        if (!staged.finished) return false;
        // Something may have taken a final name while the files were written.
        Final final;
        if (const std::string reason = checkFinal(staged.name, final); !reason.empty()) {
            cannotCreate(staged.name, reason);
            return false;
        }
        for (Final& known : finals_)
            if (known.name == staged.name) known = final;
        names.push_back(staged.name);
        replaces.push_back(final.exists);
    }
    Placing placing;
    // The temporaries' names on the disk, then the commit: from here on the
    // next run can finish what this one began.
    std::string reason;
    if (const os::Error error = step(os::syncFolder(dir_))) reason = systemReason(error);
    if (reason.empty() && !writeRecord(CommitRecord::commitText(names, replaces), reason)) {
        // The record may stand half-written: taken back, the temporaries are
        // the run's to remove.
        std::string ignored;
        writeRecord(std::string(), ignored);
    }
    if (!reason.empty()) {
        writeFailed(LOCK_FILE_NAME, reason);
        return false;
    }
    std::string failedName;
    os::Error error = 0;
    if (!placeNew(names, replaces, failedName, error)) {
        // Put back as it was, the record taken back with it; failing that the
        // record stays, and the next run finishes the commit.
        if (!undoPlacing(names, replaces) || !writeRecord(std::string(), reason)) leaveRecord();
        writeFailed(failedName, systemReason(error));
        return false;
    }
    placing.placed = true;
    for (Staged& staged : staged_) {
        pending::drop(staged.slot);
        staged.present = false;
    }
    // The new set is in place: old copies that cannot go now are the next
    // run's to remove, by the record.
    if (!removeOldCopies(names, replaces, failedName, error)) leaveRecord();
    return true;
}

// The lock file, with its record, stays for the next run, whatever ends this one.
void OutputFolder::leaveRecord() {
    keepRecord_ = true;
    pending::drop(lockSlot_);
    lockSlot_ = -1;
}

// Each new file takes its final name, the old one there moved first to its
// old-copy name; from any point of it, done again, it ends the same (so the
// next run finishes a commit with it).
bool OutputFolder::placeNew(const std::vector<std::string>& names,
                            const std::vector<bool>& replaces, std::string& failedName,
                            os::Error& error) {
    const auto fail = [&](const std::string& name, os::Error cause) {
        failedName = name;
        error = cause;
        return false;
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string temporary = temporaryOf(name);
        if (!standsThere(dir_, temporary)) continue;  // placed already
        if (replaces[i] && standsThere(dir_, name)) {
            if (standsThere(dir_, oldCopyOf(name))) return fail(name, EEXIST);
            if (const os::Error e = step(os::rename(dir_, name, oldCopyOf(name))))
                return fail(name, e);
        }
        if (const os::Error e = step(os::rename(dir_, temporary, name))) return fail(name, e);
    }
    if (const os::Error e = step(os::syncFolder(dir_))) return fail(names.front(), e);
    return true;
}

// The old copies go once the whole set stands under the final names (a
// final name left empty since, by hand, gets its old file back); what their
// removal gives back to the disk is not waited for.
bool OutputFolder::removeOldCopies(const std::vector<std::string>& names,
                                   const std::vector<bool>& replaces, std::string& failedName,
                                   os::Error& error) {
    const auto fail = [&](const std::string& name, os::Error cause) {
        failedName = name;
        error = cause;
        return false;
    };
    for (std::size_t i = 0; i < names.size(); ++i)
        if (replaces[i] && !standsThere(dir_, names[i]) && standsThere(dir_, oldCopyOf(names[i])))
            if (const os::Error e = step(os::rename(dir_, oldCopyOf(names[i]), names[i])))
                return fail(names[i], e);
    std::vector<os::Handle> oldCopies;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string oldCopy = oldCopyOf(names[i]);
        if (!replaces[i] || !standsThere(dir_, oldCopy)) continue;
        os::Handle held;
        os::openToRemove(dir_, oldCopy, held);
        if (const os::Error e = step(os::remove(dir_, oldCopy)); e && e != ENOENT)
            return fail(names[i], e);
        if (held.isOpen()) oldCopies.push_back(std::move(held));
    }
    const os::Error synced = step(os::syncFolder(dir_));
    os::closeInBackground(std::move(oldCopies));
    return synced ? fail(names.front(), synced) : true;
}

// placeNew taken back from wherever it stopped.
bool OutputFolder::undoPlacing(const std::vector<std::string>& names,
                               const std::vector<bool>& replaces) {
    bool undone = true;
    for (std::size_t i = names.size(); i-- > 0;) {
        const std::string& name = names[i];
        const std::string temporary = temporaryOf(name);
        const bool oldMoved = replaces[i] && standsThere(dir_, oldCopyOf(name));
        if ((!replaces[i] || oldMoved) && !standsThere(dir_, temporary) && standsThere(dir_, name))
            undone = os::rename(dir_, name, temporary) == 0 && undone;
        if (oldMoved) undone = os::rename(dir_, oldCopyOf(name), name) == 0 && undone;
    }
    return undone && os::syncFolder(dir_) == 0;
}

void OutputFolder::removeTemporaries() {
    for (Staged& staged : staged_) {
        if (!staged.present) continue;
        os::remove(dir_, temporaryOf(staged.name));
        pending::drop(staged.slot);
        staged.present = false;
    }
}

void OutputFolder::cannotCreate(std::string_view fileName, const std::string& reason,
                                Feedback* to) {
    failed("Impossibile creare\n\n" + (folder_ / fileName).string(), reason, to);
}

void OutputFolder::writeFailed(std::string_view fileName, const std::string& reason,
                               Feedback* to) {
    failed("Errore scrittura\n\n" + (folder_ / fileName).string(), reason, to);
}

// The writers' warning; the reason goes where the program has room for it
// (the batch program, on a line of its own).
void OutputFolder::failed(const std::string& text, const std::string& reason, Feedback* to) {
    (to ? *to : feedback_)
        .showDetailedMessage(text, "Causa: " + reason, MessageCaption::Export,
                             MessageIcon::Warning);
}

}  // namespace sarvello
