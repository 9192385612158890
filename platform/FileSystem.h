#pragma once
// The operating system's file operations that the program needs, behind one
// declaration: a folder opened once and the names beside it, never through
// a link; files created, written, flushed to the disk, renamed and removed;
// a lock; a file read. The header is the same on every system and holds no
// call of its own; FileSystemPosix.cpp implements it (a port to another
// system writes that one file). Every operation returns 0, or the errno
// value of its failure, which systemReason puts in Italian.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sarvello::os {

using Error = int;

// A file as the system tells it apart from every other (device and inode).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

enum class EntryKind { Missing, Regular, Folder, Link, Special };

struct EntryInfo {
    EntryKind kind = EntryKind::Missing;
    FileId id;
    unsigned permissions = 0;  // the nine rwx bits
    std::uint64_t size = 0;
};

// An open file or folder of the system, closed with the object.
class Handle {
  public:
    Handle() = default;
    explicit Handle(std::intptr_t native) : native_(native) {}
    ~Handle();
    Handle(Handle&& other) noexcept : native_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool isOpen() const { return native_ != CLOSED; }
    std::intptr_t native() const { return native_; }
    std::intptr_t release() {
        const std::intptr_t native = native_;
        native_ = CLOSED;
        return native;
    }
    // Closes it, with what closing reported (a network file system, a quota).
    Error close();

  private:
    static constexpr std::intptr_t CLOSED = -1;
    std::intptr_t native_ = CLOSED;
};

// The folder at path, kept open so that every name is taken beside it.
Error openFolder(const std::filesystem::path& path, Handle& folder);
// The folder's own entries (new names, removed names) on the disk; 0 where
// the file system has no such flush.
Error syncFolder(const Handle& folder);

// What stands under name in folder, a link taken as itself; kind Missing
// (and 0) when nothing does.
Error inspect(const Handle& folder, const std::string& name, EntryInfo& info);
// What an open file is.
Error inspect(const Handle& file, EntryInfo& info);
// What path leads to, following links; kind Missing when nothing.
Error inspectPath(const std::filesystem::path& path, EntryInfo& info);
// 0 when the user running the program may write the file name in folder.
Error checkWritable(const Handle& folder, const std::string& name);

// Creates name in folder for writing; it must not exist, as a link either.
Error createNew(const Handle& folder, const std::string& name, Handle& file);
// Opens name in folder for reading and writing, creating it when absent; a
// link is not followed and a pipe does not make it wait.
Error openOrCreate(const Handle& folder, const std::string& name, Handle& file);
// Opens name in folder, about to be removed, so that closeInBackground can
// give its space back later; file stays closed where the file system would
// keep a removed file that is open under another name until it closes (FUSE
// and network file systems), which a run must not leave behind.
void openToRemove(const Handle& folder, const std::string& name, Handle& file);
// Opens path for reading; a pipe does not make it wait.
Error openForReading(const std::filesystem::path& path, Handle& file);

// Takes the file's lock for this process, at once: EWOULDBLOCK when another holds it.
Error lockAlone(const Handle& file);

// Gives name in folder the name to; EEXIST when to exists (never replaced).
Error rename(const Handle& folder, const std::string& from, const std::string& to);
Error remove(const Handle& folder, const std::string& name);

Error setPermissions(const Handle& file, unsigned permissions);
// Writes up to size bytes; written says how many went.
Error write(const Handle& file, const char* data, std::size_t size, std::size_t& written);
// Reads up to size bytes; got is 0 at the end of the file.
Error read(const Handle& file, char* data, std::size_t size, std::size_t& got);
// Reads up to size bytes from offset on, the handle's own place left as it
// is, so that threads may read parts of one file at once.
Error readAt(const Handle& file, std::uint64_t offset, char* data, std::size_t size,
             std::size_t& got);
// Writes text at offset (what stands after it stays).
Error writeAt(const Handle& file, std::uint64_t offset, const std::string& text);
// Waits until everything written to the file is on the disk.
Error syncFile(const Handle& file);
// Whether the error says that something all the files of a folder share ran
// out (the space, the quota, the descriptors), rather than that this file failed.
bool isSharedResourceExhausted(Error error);
// Lets the disk start on bytes written so far, without waiting for it.
void startWriting(const Handle& file, std::uint64_t offset, std::uint64_t length);

// Closes files whose names are gone, without waiting for the system to give
// their space back (tens of milliseconds for a large file).
void closeInBackground(std::vector<Handle> files);

}  // namespace sarvello::os
