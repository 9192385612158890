#pragma once
// Shared pieces of the robustness tests: the generated sample as a starting
// point, files read and compared whole, a database file's fingerprint (bytes
// and modification time), and running a step as an unprivileged user when the
// tests run as root (where permission bits do not stop anything).

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/Conversion.h"
#include "support/CommunicationFileNames.h"
#include "support/RecordingFeedback.h"
#include "tests/db/TimetableDatabase.h"
#include "tools/generator/TimetableGenerator.h"

namespace sarvello::testing {

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A cut of the generated sample: `trains` trains, the first two with number
// changes among them, and the rows that belong to them (same number, category
// or running vector), so that every query finds rows.
inline json sampleCut(std::size_t trains) {
    const json sample = generator::sampleTimetable();
    std::set<long> changed;
    for (const json& row : sample["tables"]["CambiNumero"]["rows"])
        changed.insert(row[0].get<long>());
    json kept = json::array();
    for (const json& row : sample["tables"]["Treni"]["rows"])
        if (changed.count(row[0].get<long>()) && kept.size() < 2) kept.push_back(row);
    for (const json& row : sample["tables"]["Treni"]["rows"])
        if (!changed.count(row[0].get<long>()) && kept.size() < trains) kept.push_back(row);
    return generator::keepTrains(sample, std::move(kept));
}

// The whole sample written as a database of its own and loaded, once for a
// suite whose cases write the communication from it.
struct LoadedSample {
    TempFolder folder;
    std::filesystem::path database = folder.path() / "orario.mdb";
    Timetable timetable;

    LoadedSample() {
        jet::writeDatabase(generator::sampleTimetable(), database);
        RecordingFeedback feedback;
        EXPECT_EQ(loadTimetable(database, timetable, feedback), 1);
    }
};

// The index of a column in a table of a description.
inline std::size_t columnIndex(const json& description, const std::string& table,
                               const std::string& name) {
    const json& columns = description["tables"][table]["columns"];
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i]["name"] == name) return i;
    throw std::runtime_error("no column " + table + "." + name);
}

// What must not change when the program reads a database.
struct FileFingerprint {
    std::string bytes;
    struct timespec modified {};

    static FileFingerprint of(const std::filesystem::path& path) {
        FileFingerprint f;
        f.bytes = readBytes(path);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) f.modified = st.st_mtim;
        return f;
    }
    bool operator==(const FileFingerprint& o) const {
        return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// Loads the database and returns the texts of the messages it showed; the
// file must come out of it unchanged.
inline std::vector<std::string> messagesOfLoad(const std::filesystem::path& path) {
    const FileFingerprint before = FileFingerprint::of(path);
    Timetable timetable;
    RecordingFeedback feedback;
    loadTimetable(path, timetable, feedback);
    EXPECT_TRUE(FileFingerprint::of(path) == before) << "the database was changed";
    std::vector<std::string> texts;
    for (const auto& message : feedback.messages) texts.push_back(message.text);
    return texts;
}

// Every regular file under a folder, by path relative to it, with its bytes.
inline std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[std::filesystem::relative(entry.path(), folder).string()] =
                readBytes(entry.path());
    return files;
}

// Every entry of a folder, of any kind (temporaries, the lock, links), by name.
inline std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The names of files as filesUnder gives them.
inline std::set<std::string> namesOf(const std::map<std::string, std::string>& files) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    return names;
}

inline constexpr uid_t NOBODY = 65534;

// Runs step with the permissions of an ordinary user: in a child process that
// drops to nobody when the tests run as root, in place otherwise. step's text
// comes back through a pipe; "child failed" when the child did not finish.
inline std::string runUnprivileged(const std::function<std::string()>& step) {
    if (::geteuid() != 0) return step();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string text = "setuid failed";
        if (::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0) text = step();
        const char* p = text.data();
        for (std::size_t left = text.size(); left > 0;) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

}  // namespace sarvello::testing
