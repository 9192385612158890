/*
 * Turns the rows a conversion left out into JSON and puts a report file in place in one step.
 * writeReportJson walks the LeftOutReport through JsonOut, which gathers text and hands it on in
 * pieces. writeReportFile accepts any producer of such pieces, writes them to a temporary in the
 * report's folder, syncs and closes it, and renames it over the target, so a failure before the
 * rename leaves an older report untouched. reportPathProblem is a separate test that the writing
 * does not repeat, so callers run it beforehand.
 */
#include "cli/ReportFile.h"

#include <fcntl.h>  // renameat, AT_FDCWD

#include <cerrno>
#include <cstdio>
#include <new>
#include <random>
#include <vector>

#include "app/Conversion.h"
#include "app/LeftOutSummary.h"
#include "platform/FaultPoint.h"
#include "platform/FileSystem.h"
#include "platform/PendingFiles.h"
#include "platform/SameFile.h"
#include "platform/SystemReason.h"
#include "platform/Text1252.h"

namespace sarvello::cli {
namespace fs = std::filesystem;
namespace {

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// The report as JSON, laid out as a JSON library lays out a whole document
// with an indent of two: the pieces are handed to write as they fill the
// buffer, so that no more than the buffer is ever held.
class JsonOut {
  public:
    // Keeps a reference to write, not a copy: the writer must outlive this object.
    explicit JsonOut(const ReportPieceWriter& write) : write_(write) { buffer_.reserve(BUFFER); }

    // Appends as it is, with no escaping, so it is meant for JSON's own signs and words; texts go
    // through string().
    JsonOut& raw(std::string_view text) {
        buffer_ += text;
        return *this;
    }
    // A UTF-8 text, quoted, with what JSON must escape escaped.
    JsonOut& string(std::string_view utf8) {
        buffer_ += '"';
        for (const char c : utf8) {
            switch (c) {
                case '"':
                    buffer_ += "\\\"";
                    break;
                case '\\':
                    buffer_ += "\\\\";
                    break;
                case '\b':
                    buffer_ += "\\b";
                    break;
                case '\f':
                    buffer_ += "\\f";
                    break;
                case '\n':
                    buffer_ += "\\n";
                    break;
                case '\r':
                    buffer_ += "\\r";
                    break;
                case '\t':
                    buffer_ += "\\t";
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                      static_cast<unsigned>(c));
                        buffer_ += escaped;
                    } else {
                        buffer_ += c;
                    }
            }
        }
        buffer_ += '"';
        return *this;
    }
    JsonOut& number(std::int64_t n) {
        buffer_ += std::to_string(n);
        return *this;
    }
    // Text values are held in Windows-1252 and converted here, while string() expects UTF-8.
    JsonOut& value(const ReportValue& value) {
        switch (value.kind) {
            case ReportValue::Kind::Empty:
                return raw("null");
            case ReportValue::Kind::Number:
                return number(value.number);
            case ReportValue::Kind::Text:
                break;
        }
        return string(toUtf8(value.text));
    }
    // "name": at the indent of depth.
    JsonOut& member(int depth, std::string_view name) {
        // INDENT has eight spaces, so depth can be 4 at most; a deeper level would read past its
        // end unless the constant grows.
        raw("\n").raw(std::string_view(INDENT, static_cast<std::size_t>(depth) * 2));
        return string(name).raw(": ");
    }
    JsonOut& close(int depth, char bracket) {
        raw("\n").raw(std::string_view(INDENT, static_cast<std::size_t>(depth) * 2));
        buffer_ += bracket;
        return *this;
    }
    // Hands what is in the buffer on once it is full, or now.
    bool flush(bool now = false) {
        // Called between elements, not inside them, so the buffer may pass 64 KiB by the length of
        // the last element before it is handed on.
        if (!now && buffer_.size() < BUFFER) return ok_;
        // After one failed write ok_ stays false: later text is thrown away without calling the
        // writer again, and the final flush reports the failure.
        ok_ = ok_ && write_(buffer_);
        buffer_.clear();
        return ok_;
    }

  private:
    static constexpr std::size_t BUFFER = 64 * 1024;
    static constexpr const char* INDENT = "        ";  // four levels, the deepest there is

    const ReportPieceWriter& write_;
    std::string buffer_;
    bool ok_ = true;
};

// An array of count elements, each written by each(i) on a line of its own
// at depth + 1; "[]" for none.
template <typename Each>
void array(JsonOut& out, int depth, std::size_t count, Each each) {
    // An empty array stays on one line, as a JSON library writes it.
    if (count == 0) {
        out.raw("[]");
        return;
    }
    out.raw("[");
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.raw(",");
        // The eight spaces here set the same limit as INDENT: depth + 1 can be 4 at most.
        out.raw("\n").raw(std::string_view("        ", static_cast<std::size_t>(depth + 1) * 2));
        each(i);
        out.flush();
    }
    out.close(depth, ']');
}

// A row is an element at depth 2, so its members stand at 3, those of its key at 4, and its
// closing brace back at 2. The caller writes the line break and the indent before the opening
// brace.
void rowJson(JsonOut& out, const LeftOutRow& row) {
    out.raw("{");
    out.member(3, "motivo").string(reasonText(row.reason).code).raw(",");
    out.member(3, "tabella").string(row.table).raw(",");
    out.member(3, "chiave");
    if (row.key.empty()) {
        out.raw("{}");
    } else {
        out.raw("{");
        // Empty before the first column and a comma from then on, so no comma is left after the
        // last one.
        const char* separator = "";
        for (const auto& [column, value] : row.key) {
            out.raw(separator).member(4, column).value(value);
            separator = ",";
        }
        out.close(3, '}');
    }
    // Without a column there is no value to tell, and both members are left out.
    if (!row.column.empty()) {
        out.raw(",").member(3, "colonna").string(row.column);
        out.raw(",").member(3, "valore").value(row.value);
    }
    for (const auto& [name, figure] : row.figures) out.raw(",").member(3, name).number(figure);
    out.close(2, '}');
}

}  // namespace

// Members are written in a fixed order, and each block puts the comma before itself or after the
// one it follows; a member added in between must keep that balance. The result is false once a
// piece could not be written.
bool writeReportJson(const LeftOutReport& report, const ReportPieceWriter& write) {
    JsonOut out(write);
    out.raw("{");
    // True only when no check was skipped: a list of rows from a run with skipped checks may not
    // be the full one.
    out.member(1, "completo").raw(report.checksNotRun.empty() ? "true" : "false").raw(",");
    out.member(1, "controlliNonEseguiti");
    array(out, 1, report.checksNotRun.size(),
          [&](std::size_t i) { out.string(report.checksNotRun[i]); });
    // Tables that hold more rows than they count (nothing is left out), when there are any.
    if (!report.rowCounts.empty()) {
        out.raw(",").member(1, "conteggiDiversi");
        array(out, 1, report.rowCounts.size(), [&](std::size_t i) {
            const RowCountNotice& notice = report.rowCounts[i];
            out.raw("{");
            out.member(3, "tabella").string(notice.table).raw(",");
            out.member(3, "righeDichiarate").number(notice.declared).raw(",");
            out.member(3, "righeLette").number(notice.read).raw(",");
            out.member(3, "descrizione").string(rowCountText(notice));
            out.close(2, '}');
        });
    }
    out.raw(",").member(1, "motivi");
    // Reasons that occurred at least once, in the order of their enum. The loop casts 0 to
    // LEFT_OUT_REASONS - 1, so the enum's values must run from 0 without gaps.
    std::vector<LeftOutReason> occurred;
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r)
        if (report.count(static_cast<LeftOutReason>(r)) > 0)
            occurred.push_back(static_cast<LeftOutReason>(r));
    array(out, 1, occurred.size(), [&](std::size_t i) {
        const ReasonText& text = reasonText(occurred[i]);
        out.raw("{");
        out.member(3, "motivo").string(text.code).raw(",");
        out.member(3, "descrizione").string(text.description).raw(",");
        out.member(3, "righe").number(static_cast<std::int64_t>(report.count(occurred[i])));
        out.close(2, '}');
    });
    out.raw(",").member(1, "elenco");
    // The total is needed before the first row, to choose between "[]" and an opened list. array()
    // does not serve here, because forEach hands the rows over one after another and not by index.
    std::size_t rows = 0;
    for (const LeftOutReason reason : occurred) rows += report.count(reason);
    if (rows == 0) {
        out.raw("[]");
    } else {
        out.raw("[");
        bool first = true;
        report.forEach([&](const LeftOutRow& row) {
            out.raw(first ? "\n    " : ",\n    ");
            first = false;
            rowJson(out, row);
            out.flush();
        });
        out.close(1, ']');
    }
    out.close(0, '}').raw("\n");
    // Hands on what is left whatever its size; without it, the end of the document would stay in
    // the buffer.
    return out.flush(true);
}

std::string reportJsonText(const LeftOutReport& report) {
    std::string text;
    // This writer cannot fail, so the result needs no look.
    writeReportJson(report, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

// Looks from the general to the particular: the form of the path, its folder, what already stands
// there, and last whether it would replace the database or a file of the communication. Nothing is
// created or changed.
std::optional<ReportPathProblem> reportPathProblem(const fs::path& path, const fs::path& database,
                                                   const fs::path& outputDir) {
    std::error_code error;
    // A bare name such as "resoconto.json" has no parent path and means the current folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // "cartella/" has an empty file name, and "." and ".." name folders.
    if (path.filename().empty() || path.filename() == "." || path.filename() == "..")
        return ReportPathProblem{"--report vuole il percorso di un file, non " + quoted(path),
                                 true};
    if (!fs::is_directory(folder, error))
        return ReportPathProblem{
            "la cartella del resoconto " + quoted(folder) + " non esiste o non è una cartella",
            false};
    // symlink_status does not follow a link. A rename would replace the link itself and not the
    // file it leads to, so a link must be seen as one and refused below.
    const fs::file_status status = fs::symlink_status(path, error);
    // Nothing there is the ordinary case of a new report and skips these tests.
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
    // Other names in the output folder are allowed; only those that isFileOfTheRun recognises are
    // refused.
    if (maybeSameFolder(folder, outputDir) && isFileOfTheRun(path.filename().string()))
        return ReportPathProblem{
            "il resoconto " + quoted(path) + " sostituirebbe un file della comunicazione", true};
    return std::nullopt;
}

std::string reportNotWritten(const fs::path& path, std::string_view why) {
    return "sarvello-cli: la comunicazione è stata scritta, ma il resoconto " + quoted(path) +
           " no: " + std::string(why);
}

namespace {

// The temporary beside the report, noted as the run's own before it is
// made, as the communication's are: a signal removes it. Its name ends in
// random letters, so that no file but one of ours can bear it.
class Temporary {
  public:
    // Cleans up on every way out. A slot still held means the temporary was not renamed, so it is
    // removed, and the slot is dropped after that: a signal arriving between the two still finds
    // the name noted. After place() there is no slot, and the finished report stays.
    ~Temporary() {
        file_.close();
        if (slot_ >= 0) {
            os::remove(folder_, name_);
            pending::drop(slot_);
        }
    }
    const os::Handle& file() const { return file_; }

    // Made in the target's own folder, since a rename cannot cross file systems.
    os::Error make(const fs::path& folder, const fs::path& target) {
        if (const os::Error error = os::openFolder(folder, folder_)) return error;
        static constexpr char LETTERS[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        // Both ends of the range count. sizeof is 63, the 62 letters and digits plus the ending
        // zero, so the last index is 61.
        std::uniform_int_distribution<std::size_t> letter(0, sizeof LETTERS - 2);
        // Starts as EEXIST so that the loop is entered. Only a name already taken is tried again,
        // with new letters and at most 100 times; any other error ends the loop.
        os::Error error = EEXIST;
        for (int tries = 0; tries < 100 && error == EEXIST; ++tries) {
            name_ = "." + target.filename().string() + ".";
            for (int i = 0; i < 6; ++i) name_ += LETTERS[letter(random)];
            slot_ = pending::add(folder_, name_.c_str());
            // No slot means no way to clean up after a signal, so nothing is created.
            if (slot_ < 0) return EMFILE;
            error = os::createNew(folder_, name_, file_);
            if (error != 0) {
                // The slot goes at once, because a file that bears this name now is not ours and
                // the destructor must not remove it.
                pending::drop(slot_);
                slot_ = -1;
            } else {
                pending::made(slot_);
            }
        }
        return error;
    }
    // Written whole, on the disk and closed.
    os::Error finish() {
        // The file is closed even if the sync failed, and the first of the two errors is the one
        // told.
        os::Error error = os::syncFile(file_);
        const os::Error closed = file_.close();
        return error != 0 ? error : closed;
    }
    // In place of target, an older file of that name replaced.
    os::Error place(const fs::path& target) {
        // The old name is resolved from the open folder and the new one from the current
        // directory, as the user's path was. The rename replaces an older report in a single step,
        // so a reader finds either the old file or the new one. If it fails, the slot is kept and
        // the destructor removes the temporary.
        if (::renameat(static_cast<int>(folder_.native()), name_.c_str(), AT_FDCWD,
                       target.c_str()) != 0)
            return errno;
        pending::drop(slot_);
        slot_ = -1;
        return 0;
    }

  private:
    os::Handle folder_;
    os::Handle file_;
    // -1 while no temporary is noted: before make(), after a failed try and after place().
    int slot_ = -1;
    std::string name_;
};

// All of text into file; the failure's errno, or 0.
os::Error writeAll(const os::Handle& file, std::string_view text) {
    while (!text.empty()) {
        std::size_t written = 0;
        if (const os::Error error = os::write(file, text.data(), text.size(), written))
            return error;
        // A write that takes nothing and gives no error would repeat for ever; it is turned into
        // an error. Partial writes are normal and go round the loop with the rest.
        if (written == 0) return EIO;
        text.remove_prefix(written);
    }
    return 0;
}

}  // namespace

bool writeReportFile(const fs::path& path, const LeftOutReport& report, std::string& error) {
    return writeReportFile(
        path, [&](const ReportPieceWriter& write) { return writeReportJson(report, write); }, error);
}

bool writeReportFile(const fs::path& path, const ReportProducer& produce, std::string& error) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // Declared outside the try, so that it is still there when bad_alloc is caught and is cleaned
    // up on every return.
    Temporary temporary;
    try {
        if (const os::Error cause = temporary.make(folder, path)) {
            error = "non è possibile creare un file nella cartella " + quoted(folder) + ": " +
                    systemReason(cause);
            return false;
        }
        faultPoint("writing-report");  // the temporary made, nothing in it yet
        os::Error cause = 0;
        // The producer's own result is not read: cause alone decides. A producer must therefore
        // stop calling the writer once it has returned false, as the two in this program do,
        // because a later piece that succeeds would set cause back to 0.
        produce([&](std::string_view piece) {
            cause = writeAll(temporary.file(), piece);
            return cause == 0;
        });
        // Synced and closed before the rename, so that the report's name is not given to a file
        // whose contents have yet to reach the disk.
        if (cause == 0) cause = temporary.finish();
        if (cause != 0) {
            error = "la scrittura non è riuscita: " + systemReason(cause);
            return false;
        }
        if ((cause = temporary.place(path)) != 0) {
            error = "non può prendere il posto di " + quoted(path) + ": " + systemReason(cause);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // The temporary goes with temporary.
        error = "memoria insufficiente";
        return false;
    }
}

}  // namespace sarvello::cli
