#pragma once
// The folder a communication is written into, for the length of one run. The
// run holds it alone (a lock file of its own, ".sarvello.lock"); every file
// is written under a temporary name (its final name and ".sarvello-tmp"),
// flushed to the disk, and the whole set takes the place of the old one only
// when every file is whole. Until then, and whatever stops the run (a
// failure, a signal), the folder keeps what it held; temporaries that a
// killed run left behind are removed by the next one.
//
// Only a regular file is ever replaced, never through a link, and never the
// database being converted. Every failure is told to the user here, with the
// final file's path.

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Feedback.h"
#include "writers/TextFile.h"

namespace sarvello {

inline constexpr std::string_view LOCK_FILE_NAME = ".sarvello.lock";
inline constexpr std::string_view TEMPORARY_SUFFIX = ".sarvello-tmp";

class OutputFolder {
  public:
    OutputFolder(std::filesystem::path folder, Feedback& feedback);
    // Unless committed: the temporaries removed. Then the lock given up.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Takes the folder for this run, removes temporaries left by a killed run
    // and checks that each of finalNames can be replaced: absent, or a
    // regular file that the user may write and that is not the database (a
    // database path that is empty is not checked). False after the message.
    bool open(std::span<const std::string_view> finalNames, const std::filesystem::path& database);

    // Creates the temporary of fileName into file; false after the message.
    bool create(std::string_view fileName, TextFile& file);
    // Closes it with everything on the disk; false after the message.
    bool finish(std::string_view fileName, TextFile& file);

    // Puts every finished temporary in place of its final name, together,
    // then flushes the folder itself to the disk. False after the message;
    // the old files are then where they were.
    bool commit();

    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Final {
        std::string name;
        bool exists = false;
        mode_t mode = 0;  // an existing file's permissions, which the new one keeps
    };
    struct Staged {
        std::string name;
        std::string temporary;
        int slot = -1;        // in the list of pending files
        bool present = true;  // the temporary is there under its name
        bool finished = false;
    };

    bool lock();
    void removeLeftovers();
    // Empty when finalName may be replaced, else why not.
    std::string checkFinal(std::string_view finalName, Final& final) const;
    const Final* checked(std::string_view fileName);
    bool placeAll();
    void removeTemporaries();
    void cannotCreate(std::string_view fileName, const std::string& reason);
    void writeFailed(std::string_view fileName, const std::string& reason);
    void failed(const std::string& text, const std::string& reason);

    std::filesystem::path folder_;
    Feedback& feedback_;
    std::string firstName_;  // named when the folder itself cannot be taken
    int dirfd_ = -1;
    int lockfd_ = -1;
    int lockSlot_ = -1;
    bool databaseKnown_ = false;
    dev_t databaseDevice_ = 0;
    ino_t databaseInode_ = 0;
    std::vector<Final> finals_;
    std::vector<Staged> staged_;
};

}  // namespace sarvello
