// The file operations of FileSystem.h on a POSIX system (Linux): every name
// taken beside an open folder (the *at calls), no link followed where a file
// is made or replaced, every descriptor closed on exec.

#include <fcntl.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/FileSystem.h"

namespace sarvello::os {
namespace {

int fd(const Handle& handle) {
    return static_cast<int>(handle.native());
}

Error opened(int descriptor, Handle& handle) {
    if (descriptor < 0) return errno;
    handle = Handle(descriptor);
    return 0;
}

EntryInfo infoOf(const struct stat& st) {
    EntryInfo info;
    if (S_ISREG(st.st_mode))
        info.kind = EntryKind::Regular;
    else if (S_ISDIR(st.st_mode))
        info.kind = EntryKind::Folder;
    else if (S_ISLNK(st.st_mode))
        info.kind = EntryKind::Link;
    else
        info.kind = EntryKind::Special;
    info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    info.permissions = st.st_mode & 0777;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

Error inspected(int result, const struct stat& st, EntryInfo& info) {
    info = EntryInfo{};
    if (result == 0) {
        info = infoOf(st);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

}  // namespace

Handle::~Handle() {
    if (isOpen()) ::close(fd(*this));
}

Handle& Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        if (isOpen()) ::close(fd(*this));
        native_ = other.release();
    }
    return *this;
}

Error Handle::close() {
    if (!isOpen()) return EBADF;
    // Not retried on EINTR: the descriptor is gone either way, and what the
    // interrupted close would have said stays unknown.
    return ::close(static_cast<int>(release())) == 0 ? 0 : errno;
}

Error openFolder(const std::filesystem::path& path, Handle& folder) {
    return opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
}

Error syncFolder(const Handle& folder) {
    // A file system that cannot flush a folder says EINVAL.
    return ::fsync(fd(folder)) == 0 || errno == EINVAL ? 0 : errno;
}

Error inspect(const Handle& folder, const std::string& name, EntryInfo& info) {
    struct stat st {};
    const int result = ::fstatat(fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    return inspected(result, st, info);
}

Error inspect(const Handle& file, EntryInfo& info) {
    struct stat st {};
    const int result = ::fstat(fd(file), &st);
    return result == 0 ? inspected(result, st, info) : errno;
}

Error inspectPath(const std::filesystem::path& path, EntryInfo& info) {
    struct stat st {};
    const int result = ::stat(path.c_str(), &st);
    return inspected(result, st, info);
}

Error checkWritable(const Handle& folder, const std::string& name) {
    return ::faccessat(fd(folder), name.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

Error createNew(const Handle& folder, const std::string& name, Handle& file) {
    return opened(::openat(fd(folder), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666),
                  file);
}

Error openOrCreate(const Handle& folder, const std::string& name, Handle& file) {
    return opened(::openat(fd(folder), name.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644),
                  file);
}

// Local file systems on which a removed file that is still open is gone from
// its folder at once.
void openToRemove(const Handle& folder, const std::string& name, Handle& file) {
    struct statfs kind {};
    if (::fstatfs(fd(folder), &kind) != 0) return;
    switch (static_cast<unsigned long>(kind.f_type)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            opened(::openat(fd(folder), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK),
                   file);
            return;
        default:
            return;
    }
}

Error openForReading(const std::filesystem::path& path, Handle& file) {
    return opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), file);
}

Error lockAlone(const Handle& file) {
    return ::flock(fd(file), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

Error rename(const Handle& folder, const std::string& from, const std::string& to) {
    if (::renameat2(fd(folder), from.c_str(), fd(folder), to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL) return errno;
    // A file system without the flag: the folder is ours alone (its lock),
    // so a name found absent stays absent.
    struct stat st {};
    if (::fstatat(fd(folder), to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fd(folder), from.c_str(), fd(folder), to.c_str()) == 0 ? 0 : errno;
}

Error remove(const Handle& folder, const std::string& name) {
    return ::unlinkat(fd(folder), name.c_str(), 0) == 0 ? 0 : errno;
}

Error setPermissions(const Handle& file, unsigned permissions) {
    return ::fchmod(fd(file), static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
}

Error write(const Handle& file, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    for (;;) {
        const ssize_t n = ::write(fd(file), data, size);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

Error read(const Handle& file, char* data, std::size_t size, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::read(fd(file), data, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

Error readAt(const Handle& file, std::uint64_t offset, char* data, std::size_t size,
             std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::pread(fd(file), data, size, static_cast<off_t>(offset));
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

Error writeAt(const Handle& file, std::uint64_t offset, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd(file), text.data() + done, text.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

Error syncFile(const Handle& file) {
    return ::fsync(fd(file)) == 0 ? 0 : errno;
}

bool isSharedResourceExhausted(Error error) {
    return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE;
}

void startWriting(const Handle& file, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

// The space of a file goes back to the file system when its last descriptor
// closes. A short-lived child holds copies of the descriptors and closes
// them as it ends, so that the run does not wait for it; where the child
// cannot start, they are closed here.
void closeInBackground(std::vector<Handle> files) {
    static std::vector<pid_t> started;
    std::erase_if(started, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    if (files.empty()) return;
    int above = STDERR_FILENO;
    for (const Handle& file : files) above = std::max(above, fd(file));
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    for (std::size_t i = 0; i < files.size(); ++i)
        ::posix_spawn_file_actions_adddup2(&actions, fd(files[i]),
                                           above + 1 + static_cast<int>(i));
    char name[] = "true";
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/true", &actions, nullptr, argv, envp) == 0)
        started.push_back(pid);
    ::posix_spawn_file_actions_destroy(&actions);
}

}  // namespace sarvello::os
