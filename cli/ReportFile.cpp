#include "cli/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "platform/SameFile.h"
#include "platform/SystemReason.h"
#include "platform/Text1252.h"

namespace sarvello::cli {
namespace fs = std::filesystem;
namespace {

nlohmann::ordered_json jsonOf(const ReportValue& value) {
    switch (value.kind) {
        case ReportValue::Kind::Empty:
            return nullptr;
        case ReportValue::Kind::Number:
            return value.number;
        case ReportValue::Kind::Text:
            break;
    }
    return toUtf8(value.text);
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

nlohmann::ordered_json reportJson(const LeftOutReport& report) {
    nlohmann::ordered_json json;
    json["completo"] = report.checksNotRun.empty();
    json["controlliNonEseguiti"] = report.checksNotRun;
    // Tables that hold more rows than they count (nothing is left out), when there are any.
    for (const RowCountNotice& notice : report.rowCounts)
        json["conteggiDiversi"].push_back({{"tabella", notice.table},
                                           {"righeDichiarate", notice.declared},
                                           {"righeLette", notice.read},
                                           {"descrizione", rowCountText(notice)}});
    std::vector<std::size_t> counts(LEFT_OUT_REASONS, 0);
    for (const LeftOutRow& row : report.rows()) ++counts[static_cast<std::size_t>(row.reason)];
    json["motivi"] = nlohmann::ordered_json::array();
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r) {
        if (counts[r] == 0) continue;
        const ReasonText& text = reasonText(static_cast<LeftOutReason>(r));
        json["motivi"].push_back(
            {{"motivo", text.code}, {"descrizione", text.description}, {"righe", counts[r]}});
    }
    json["elenco"] = nlohmann::ordered_json::array();
    for (const LeftOutRow& row : report.rows()) {
        nlohmann::ordered_json entry;
        entry["motivo"] = reasonText(row.reason).code;
        entry["tabella"] = row.table;
        nlohmann::ordered_json key = nlohmann::ordered_json::object();
        for (const auto& [column, value] : row.key) key[std::string(column)] = jsonOf(value);
        entry["chiave"] = key;
        if (!row.column.empty()) {
            entry["colonna"] = row.column;
            entry["valore"] = jsonOf(row.value);
        }
        for (const auto& [name, figure] : row.figures) entry[std::string(name)] = figure;
        json["elenco"].push_back(std::move(entry));
    }
    return json;
}

std::optional<ReportPathProblem> reportPathProblem(const fs::path& path, const fs::path& database,
                                                   const fs::path& outputDir) {
    std::error_code error;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return ReportPathProblem{"--report vuole il percorso di un file, non " + quoted(path),
                                 true};
    if (!fs::is_directory(folder, error))
        return ReportPathProblem{
            "la cartella del resoconto " + quoted(folder) + " non esiste o non è una cartella",
            false};
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::exists(status)) {
        if (fs::is_directory(status))
            return ReportPathProblem{"il resoconto " + quoted(path) + " è una cartella", true};
        if (!fs::is_regular_file(status))
            return ReportPathProblem{"il resoconto " + quoted(path) +
                                         " non è un file normale (collegamento o file speciale): "
                                         "non lo sostituisco",
                                     true};
    }
    // The database and the run's own files, whatever the letter case (the
    // folder may be on a file system that ignores it).
    if (maybeSameFile(path, database))
        return ReportPathProblem{"il resoconto " + quoted(path) + " è il database stesso", true};
    if (maybeSameFolder(folder, outputDir) && isFileOfTheRun(path.filename().string()))
        return ReportPathProblem{
            "il resoconto " + quoted(path) + " sostituirebbe un file della comunicazione", true};
    return std::nullopt;
}

bool writeReportFile(const fs::path& path, const LeftOutReport& report, std::string& error) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "non è possibile creare un file nella cartella " + quoted(folder) + ": " +
                systemReason(errno);
        return false;
    }
    // Readable as any file the user makes; mkstemp makes it private.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, 0666 & ~mask) == 0 &&
                   writeAll(fd, reportJson(report).dump(2) + "\n") && ::fsync(fd) == 0;
    int cause = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written) cause = errno;
    ::unlink(temporary.c_str());
    error =
        (written ? "non può prendere il posto di " + quoted(path) : "la scrittura non è riuscita") +
        ": " + systemReason(cause);
    return false;
}

}  // namespace sarvello::cli
