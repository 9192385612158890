#pragma once
// The folder a communication is written into, for the length of one run. The
// run holds it alone (a lock file of its own, ".sarvello.lock"); every file
// is written under a temporary name (its final name and ".sarvello-tmp"),
// flushed to the disk, and the whole set takes the place of the old one only
// when every file is whole. Until then, and whatever stops the run (a
// failure, a signal), the folder keeps what it held.
//
// The lock file holds the run's record (CommitRecord.h): the files it
// writes, and, flushed before the first name changes, the commit. Placing
// the set moves each old file to a name of its own (".sarvello-old"), puts
// the new one in its place, and removes the old copies only once the whole
// new set stands under the final names. A run killed at any point (or cut
// by a power failure) leaves its record; the next run into the folder
// finishes a commit it finds whole, or removes the temporaries the record
// names, before it writes anything. Nothing else is ever removed.
//
// Only a regular file is ever replaced, never through a link, and never the
// database being converted, under any spelling of its name that a file
// system may take for the same file. Every failure is told to the user
// here, with the path of the file concerned.

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Feedback.h"
#include "writers/TextFile.h"

namespace sarvello {

struct CommitRecord;

inline constexpr std::string_view LOCK_FILE_NAME = ".sarvello.lock";
inline constexpr std::string_view TEMPORARY_SUFFIX = ".sarvello-tmp";
inline constexpr std::string_view OLD_COPY_SUFFIX = ".sarvello-old";

class OutputFolder {
  public:
    OutputFolder(std::filesystem::path folder, Feedback& feedback);
    // Unless committed: the temporaries removed. Then the lock given up.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Takes the folder for this run, finishes what a killed run left (its
    // commit, or its temporaries) and checks that each of finalNames can be
    // replaced: absent, or a regular file that the user may write and that
    // is not the database (a database path that is empty is not checked),
    // with its temporary and old-copy names free. False after the message.
    bool open(std::span<const std::string_view> finalNames, const std::filesystem::path& database);

    // Creates the temporary of fileName into file; false after the message,
    // told to tell. Several threads may create and finish files at once.
    bool create(std::string_view fileName, TextFile& file, Feedback& tell);
    // Closes it with everything on the disk; false after the message.
    bool finish(std::string_view fileName, TextFile& file, Feedback& tell);
    // The temporary of fileName, if made, removed and forgotten, so that it
    // can be created again.
    void discard(std::string_view fileName);

    // Puts every finished temporary in place of its final name, together,
    // with the folder flushed to the disk (once no file is being written). False after the message; the old
    // files are then where they were, or, if even that failed, the record
    // is left for the next run to finish the commit.
    bool commit();

    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Final {
        std::string name;
        bool exists = false;
        unsigned permissions = 0;  // an existing file's, which the new one keeps
    };
    struct Staged {
        std::string name;
        int slot = -1;        // in the list of pending files
        bool present = true;  // the temporary is there under its name
        bool finished = false;
    };

    bool lock();
    bool recover(const CommitRecord& record);
    bool writeRecord(const std::string& tail, std::string& reason);
    bool placeNew(const std::vector<std::string>& names, const std::vector<bool>& replaces,
                  std::string& failedName, os::Error& error);
    bool removeOldCopies(const std::vector<std::string>& names, const std::vector<bool>& replaces,
                         std::string& failedName, os::Error& error);
    void leaveRecord();
    bool undoPlacing(const std::vector<std::string>& names, const std::vector<bool>& replaces);
    bool isTheDatabase(const std::string& name, const os::EntryInfo& entry) const;
    // Empty when finalName may be replaced, else why not.
    std::string checkFinal(std::string_view finalName, Final& final) const;
    // Empty when nothing stands under a name the run makes for itself.
    std::string checkFree(const std::string& name) const;
    const Final* checked(std::string_view fileName, Feedback& tell);
    void removeTemporaries();
    // The messages, told to the run's feedback unless to is given.
    void cannotCreate(std::string_view fileName, const std::string& reason, Feedback* to = nullptr);
    void writeFailed(std::string_view fileName, const std::string& reason, Feedback* to = nullptr);
    void failed(const std::string& text, const std::string& reason, Feedback* to);

    std::filesystem::path folder_;
    Feedback& feedback_;
    std::string firstName_;  // named when the folder itself cannot be taken
    os::Handle dir_;
    os::Handle lock_;
    int lockSlot_ = -1;
    bool lockOurs_ = false;     // the lock file is removed at the end
    bool keepRecord_ = false;   // a commit cut short is left for the next run
    std::uint64_t recordEnd_ = 0;  // where the commit goes in the lock file
    bool databaseKnown_ = false;
    os::FileId databaseId_;
    bool databaseBeside_ = false;  // the database's folder may be this one
    std::string databaseName_;
    // Held while files are created, finished or discarded.
    std::mutex filesLock_;
    std::vector<Final> finals_;
    std::vector<Staged> staged_;
};

}  // namespace sarvello
