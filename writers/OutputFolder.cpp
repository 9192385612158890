#include "writers/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PendingFiles.h"
#include "platform/SystemReason.h"

namespace sarvello {
namespace {

constexpr std::string_view SPECIAL_FILE =
    "il nome è occupato da un file speciale (un dispositivo, "
    "una pipe o un socket)";
constexpr std::string_view IS_THE_DATABASE = "il file è il database da convertire";

std::string folderInUse(const std::filesystem::path& folder) {
    return "La cartella\n\n" + folder.string() +
           "\n\nè in uso da un'altra generazione della comunicazione Comvex.\n"
           "Attendere che sia terminata, poi ripetere la generazione.";
}

// Why an entry that is not a regular file cannot stand in a file's place.
std::string notARegularFile(mode_t mode) {
    if (S_ISLNK(mode)) return systemReason(ELOOP);
    if (S_ISDIR(mode)) return systemReason(EISDIR);
    return std::string(SPECIAL_FILE);
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

OutputFolder::OutputFolder(std::filesystem::path folder, Feedback& feedback)
    : folder_(std::move(folder)), feedback_(feedback) {}

OutputFolder::~OutputFolder() {
    removeTemporaries();
    if (lockfd_ >= 0) {
        // Removed while still held: a run waiting on the old file sees it gone and takes a new one.
        ::unlinkat(dirfd_, LOCK_FILE_NAME.data(), 0);
        pending::drop(lockSlot_);
        ::close(lockfd_);
    }
    if (dirfd_ >= 0) ::close(dirfd_);
}

bool OutputFolder::open(std::span<const std::string_view> finalNames,
                        const std::filesystem::path& database) {
    if (!finalNames.empty()) firstName_ = finalNames.front();
    struct stat st {};
    if (!database.empty() && ::stat(database.c_str(), &st) == 0) {
        databaseKnown_ = true;
        databaseDevice_ = st.st_dev;
        databaseInode_ = st.st_ino;
    }
    dirfd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd_ < 0) {
        cannotCreate(firstName_, systemReason(errno));
        return false;
    }
    if (!lock()) return false;
    removeLeftovers();
    for (std::string_view name : finalNames)
        if (!checked(name)) return false;
    return true;
}

bool OutputFolder::lock() {
    const char* name = LOCK_FILE_NAME.data();
    // A few tries: the file may be removed by the run that held it between our open and our lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat named {};
        if (::fstatat(dirfd_, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(named.st_mode)) {
            cannotCreate(firstName_,
                         std::string(LOCK_FILE_NAME) + ": " + notARegularFile(named.st_mode));
            return false;
        }
        const int fd =
            ::openat(dirfd_, name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            cannotCreate(firstName_, systemReason(errno));
            return false;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            cannotCreate(firstName_,
                         std::string(LOCK_FILE_NAME) + ": " + std::string(SPECIAL_FILE));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                feedback_.showMessage(folderInUse(folder_), MessageCaption::Export,
                                      MessageIcon::Warning);
            } else {
                cannotCreate(firstName_, systemReason(error));
            }
            return false;
        }
        if (::fstatat(dirfd_, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            lockfd_ = fd;
            lockSlot_ = pending::add(dirfd_, name);
            return true;
        }
        ::close(fd);
    }
    cannotCreate(firstName_, systemReason(EBUSY));
    return false;
}

void OutputFolder::removeLeftovers() {
    const int fd = ::openat(dirfd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir))
        if (endsWith(entry->d_name, TEMPORARY_SUFFIX)) leftovers.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : leftovers) {
        struct stat st {};
        if (::fstatat(dirfd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (databaseKnown_ && st.st_dev == databaseDevice_ && st.st_ino == databaseInode_) continue;
        ::unlinkat(dirfd_, name.c_str(), 0);
    }
}

std::string OutputFolder::checkFinal(std::string_view finalName, Final& final) const {
    const std::string name(finalName);
    final.name = name;
    final.exists = false;
    struct stat st {};
    if (::fstatat(dirfd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : systemReason(errno);
    if (!S_ISREG(st.st_mode)) return notARegularFile(st.st_mode);
    if (databaseKnown_ && st.st_dev == databaseDevice_ && st.st_ino == databaseInode_)
        return std::string(IS_THE_DATABASE);
    // A file the user may not write is not replaced either.
    if (::faccessat(dirfd_, name.c_str(), W_OK, AT_EACCESS) != 0) return systemReason(errno);
    final.exists = true;
    final.mode = st.st_mode & 0777;
    return std::string();
}

const OutputFolder::Final* OutputFolder::checked(std::string_view fileName) {
    for (const Final& final : finals_)
        if (final.name == fileName) return &final;
    Final final;
    if (const std::string reason = checkFinal(fileName, final); !reason.empty()) {
        cannotCreate(fileName, reason);
        return nullptr;
    }
    finals_.push_back(std::move(final));
    return &finals_.back();
}

bool OutputFolder::create(std::string_view fileName, TextFile& file) {
    const Final* final = checked(fileName);
    if (!final) return false;
    Staged staged{std::string(fileName), std::string(fileName) + std::string(TEMPORARY_SUFFIX)};
    staged.slot = pending::add(dirfd_, staged.temporary.c_str());
    if (!file.create(dirfd_, staged.temporary.c_str())) {
        pending::drop(staged.slot);
        cannotCreate(fileName, systemReason(file.error()));
        return false;
    }
    if (final->exists) ::fchmod(file.descriptor(), final->mode);
    staged_.push_back(std::move(staged));
    return true;
}

bool OutputFolder::finish(std::string_view fileName, TextFile& file) {
    if (!file.close()) {
        writeFailed(fileName, systemReason(file.error()));
        return false;
    }
    for (Staged& staged : staged_)
        if (staged.name == fileName) staged.finished = true;
    return true;
}

bool OutputFolder::commit() {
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
    }
    if (!pending::beginPlacing()) {
        // A signal's cleanup has begun on another thread and ends the program.
        for (;;) ::pause();
    }
    const bool placed = placeAll();
    pending::endPlacing(placed);
    if (!placed) return false;
    // The new names must reach the disk too; a file system that cannot flush
    // a folder says EINVAL.
    if (::fsync(dirfd_) != 0 && errno != EINVAL) {
        failed("Errore scrittura\n\n" + folder_.string(), systemReason(errno));
        return false;
    }
    return true;
}

// Each temporary takes its final name; where one existed, the two swap, so
// that a failure half-way can put every old file back. A file system without
// the swap gets a plain rename, which cannot be undone.
bool OutputFolder::placeAll() {
    enum class Move { Swapped, Moved, Replaced };
    std::vector<Move> moves;
    bool canSwap = true;
    for (const Staged& staged : staged_) {
        const char* from = staged.temporary.c_str();
        const char* to = staged.name.c_str();
        bool exists = false;
        for (const Final& final : finals_)
            if (final.name == staged.name) exists = final.exists;
        const unsigned flags = exists ? RENAME_EXCHANGE : RENAME_NOREPLACE;
        Move move = exists ? Move::Swapped : Move::Moved;
        int result = canSwap ? ::renameat2(dirfd_, from, dirfd_, to, flags) : -1;
        if (result != 0 && (!canSwap || errno == EINVAL)) {
            canSwap = false;
            result = ::renameat(dirfd_, from, dirfd_, to);
            if (exists) move = Move::Replaced;
        }
        if (result != 0) {
            const int error = errno;
            for (std::size_t i = moves.size(); i-- > 0;) {
                const char* back = staged_[i].temporary.c_str();
                const char* there = staged_[i].name.c_str();
                if (moves[i] == Move::Swapped)
                    ::renameat2(dirfd_, back, dirfd_, there, RENAME_EXCHANGE);
                else if (moves[i] == Move::Moved)
                    ::renameat(dirfd_, there, dirfd_, back);
            }
            writeFailed(staged.name, systemReason(error));
            return false;
        }
        moves.push_back(move);
    }
    // The temporaries that now hold the old files go.
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (moves[i] == Move::Swapped) ::unlinkat(dirfd_, staged_[i].temporary.c_str(), 0);
        pending::drop(staged_[i].slot);
        staged_[i].present = false;
    }
    return true;
}

void OutputFolder::removeTemporaries() {
    for (Staged& staged : staged_) {
        if (!staged.present) continue;
        ::unlinkat(dirfd_, staged.temporary.c_str(), 0);
        pending::drop(staged.slot);
        staged.present = false;
    }
}

void OutputFolder::cannotCreate(std::string_view fileName, const std::string& reason) {
    failed("Impossibile creare\n\n" + (folder_ / fileName).string(), reason);
}

void OutputFolder::writeFailed(std::string_view fileName, const std::string& reason) {
    failed("Errore scrittura\n\n" + (folder_ / fileName).string(), reason);
}

// The writers' warning; the reason goes where the program has room for it
// (the batch program, on a line of its own).
void OutputFolder::failed(const std::string& text, const std::string& reason) {
    feedback_.showDetailedMessage(text, "Causa: " + reason, MessageCaption::Export,
                                  MessageIcon::Warning);
}

}  // namespace sarvello
