// The folder check: each file of the communication table read a line at a
// time, in the table's order and as its entry declares it read back, so that
// every file can be compared with the ones before it. What is kept from file to file is small: the protocol's
// period, the declared cadences, the calendar's days and one summary per
// train of LV_HDORA.TXT.

#include "check/FolderCheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "check/DeclaredReading.h"
#include "check/FastRecordCheck.h"
#include "check/LineReader.h"
#include "check/RecordCheck.h"
#include "model/Date.h"
#include "model/Timetable.h"
#include "writers/CommunicationWriters.h"

namespace sarvello {

namespace {

namespace fs = std::filesystem;

// The files the findings name, by what their records stand for.
constexpr std::string_view PROTOCOL = fileOfRole(RecordRole::Protocol).name;
constexpr std::string_view CADENCES = fileOfRole(RecordRole::Cadences).name;
constexpr std::string_view CALENDAR = fileOfRole(RecordRole::Calendar).name;
constexpr std::string_view HEADERS = fileOfRole(RecordRole::TrainHeaders).name;
constexpr std::string_view PERIODS = fileOfRole(RecordRole::RunningDays).name;
constexpr const RecordLayout& PROTOCOL_LAYOUT = fileOfRole(RecordRole::Protocol).reading.layout();

// The communication code opens every record.
constexpr std::size_t CODE = 0;
static_assert([] {
    for (const CommunicationFile& file : COMMUNICATION_FILES)
        if (file.reading.form() == FileReading::Form::Records &&
            fieldIndex(file.reading.layout(), "communication code") != CODE)
            return false;
    return true;
}());

[[gnu::always_inline]] inline std::optional<std::int64_t> numberIn(std::string_view digits) {
    if (digits.empty() || digits.size() > 18 || !fast_check::digits(digits.data(), digits.size()))
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}

// What a train's records in the later files add up to.
struct TrainSummary {
    std::int64_t sequence;
    std::int64_t days = 0;  // days in LV_PERIOD.TXT
};

// Where a per-train file stands: the train of the records being read.
struct TrainBlock {
    std::optional<std::int64_t> sequence;
    TrainSummary* train = nullptr;
    std::int64_t lastTransit = -1;
    std::optional<std::int64_t> lastDay;
};

class FolderChecker {
  public:
    FolderChecker(const fs::path& folder, const std::function<void(const Finding&)>& report)
        : folder_(folder), report_(report) {}

    std::int64_t run() {
        readDeclaredFiles(*this);
        return count_;
    }

    // The reader of the declared files (check/DeclaredReading.h).
    template <const RecordLayout& L, RecordRole R>
    void records(const CommunicationFile& file) {
        if constexpr (R == RecordRole::Protocol)
            checkProtocol<L>(file);
        else if constexpr (R == RecordRole::Cadences)
            checkCadences<L>(file);
        else if constexpr (R == RecordRole::Calendar)
            checkCalendar<L>(file);
        else if constexpr (R == RecordRole::TrainHeaders)
            checkHeaders<L>(file);
        else if constexpr (R == RecordRole::Transits)
            checkDetails<L>(file);
        else if constexpr (R == RecordRole::RunningDays)
            checkPeriods<L>(file);
        else
            static_assert(R == RecordRole::Protocol, "a role the check does not read");
    }
    void sheet(const CommunicationFile& file) { checkSheet(file); }

  private:
    void finding(std::string_view file, std::int64_t line, std::int64_t column,
                 std::string message) {
        ++count_;
        report_(Finding{std::string(file), line, column, std::move(message)});
    }

    // Reads the file's lines, reporting their ends; the number of lines, or
    // nothing when the file cannot be read (reported too).
    template <typename OnLine>
    std::optional<std::int64_t> readLines(std::string_view name, OnLine&& onLine,
                                          std::size_t expectedWidth = 0) {
        LineReader reader(folder_ / name);
        switch (reader.status()) {
            case LineReader::Status::Missing:
                finding(name, 0, 0, "file mancante");
                return std::nullopt;
            case LineReader::Status::NotAFile:
                finding(name, 0, 0, "non è un file");
                return std::nullopt;
            case LineReader::Status::Unreadable:
                finding(name, 0, 0, "file illeggibile");
                return std::nullopt;
            case LineReader::Status::Open:
                break;
        }
        Line line;
        std::int64_t lines = 0;
        while (reader.next(line, expectedWidth)) {
            lines = line.number;
            const auto end = static_cast<std::int64_t>(line.text.size()) + 1;
            if (line.cut)
                finding(name, line.number, end,
                        "riga di oltre " + number(static_cast<std::int64_t>(LineReader::MAX_LINE)) +
                            " caratteri: il resto fino al fine riga non è letto");
            else if (!line.endsWithLf)
                finding(name, line.number, end, "ultima riga senza CR LF");
            else if (!line.endsWithCrLf)
                finding(name, line.number, end, "LF senza CR a fine riga");
            if (line.strayCr != std::string_view::npos)
                finding(name, line.number, static_cast<std::int64_t>(line.strayCr) + 1,
                        "CR isolato dentro la riga");
            onLine(line);
        }
        if (reader.status() == LineReader::Status::Unreadable) {
            finding(name, lines + 1, 0, "lettura interrotta: file illeggibile");
            return std::nullopt;
        }
        return lines;
    }

    // Reads a fixed-width file: each record against its layout and its
    // communication code against the first one met; onRecord sees every
    // record whose fields could be read.
    template <const RecordLayout& L, typename OnRecord>
    std::optional<std::int64_t> readRecords(std::string_view name, OnRecord&& onRecord) {
        RecordReader reader(L);
        RecordView plain = RecordView::declared(L);
        RecordView view;
        return readLines(
            name,
            [&](const Line& line) {
                RecordView* read = &plain;
                if (recordIsPlain<L>(line.text, line.ascii, days_)) {
                    plain.setRecord(line.text);
                } else {
                    read = &view;
                    const auto report = [&](std::size_t column, const std::string& message) {
                        finding(name, line.number, static_cast<std::int64_t>(column), message);
                    };
                    if (!reader.read(line.text, view, report)) return;
                }
                checkCode(name, line.number, read->field(CODE));
                onRecord(line, *read);
            },
            L.width());
    }

    void checkCode(std::string_view file, std::int64_t line, std::string_view code) {
        if (code.size() == code_.size() && fast_check::same(code.data(), code_)) return;
        if (code_.empty()) {
            if (!numberIn(code)) return;
            code_ = code;
            codeWhere_ = std::string(file) + ":" + number(line);
        } else if (numberIn(code)) {
            finding(file, line, 1,
                    "codice comunicazione " + inQuotes(code) + " diverso da " + inQuotes(code_) +
                        " di " + codeWhere_);
        }
    }

    template <const RecordLayout& L>
    void checkProtocol(const CommunicationFile& file) {
        constexpr std::size_t PERIOD_START = fieldIndex(L, "period start");
        constexpr std::size_t PERIOD_END = fieldIndex(L, "period end");
        const auto lines =
            readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
                if (line.number > 1) {
                    finding(file.name, line.number, 1, "record in più: il protocollo è uno solo");
                    return;
                }
                period_ = std::pair{std::string(trimmed(view.field(PERIOD_START))),
                                    std::string(trimmed(view.field(PERIOD_END)))};
            });
        if (lines && *lines == 0) finding(file.name, 0, 0, "file vuoto: manca il protocollo");
    }

    template <const RecordLayout& L>
    void checkCadences(const CommunicationFile& file) {
        constexpr std::size_t DECLARED_CADENCE = fieldIndex(L, "cadence code");
        const auto lines =
            readRecords<L>(file.name, [&](const Line&, const RecordView& view) {
                cadences_.emplace_back(trimmed(view.field(DECLARED_CADENCE)));
            });
        if (lines && *lines == 0) finding(file.name, 0, 0, "file vuoto: nessuna cadenza");
        cadencesRead_ = lines.has_value();
    }

    void checkCadence(std::string_view file, std::int64_t line, const RecordView& view,
                      std::size_t index) {
        const std::string_view field = view.field(index);
        if (field.size() == lastCadence_.size() && fast_check::same(field.data(), lastCadence_))
            return;  // as the record before
        const std::string_view code = trimmed(view.field(index));
        if (cadencesRead_ && std::find(cadences_.begin(), cadences_.end(), code) == cadences_.end())
            finding(file, line, static_cast<std::int64_t>(view.column(index)),
                    "cadenza " + inQuotes(code) + " non dichiarata in " + std::string(CADENCES));
        else
            lastCadence_ = view.field(index);
    }

    template <const RecordLayout& L>
    void checkCalendar(const CommunicationFile& file) {
        constexpr std::size_t CALENDAR_DAY = fieldIndex(L, "day");
        constexpr std::size_t CALENDAR_CADENCE = fieldIndex(L, "cadence code");
        std::optional<std::int64_t> previous;
        std::string first, last;
        const auto lines =
            readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
                checkCadence(file.name, line.number, view, CALENDAR_CADENCE);
                const std::string_view text = view.field(CALENDAR_DAY);
                const auto day = days_.day(text);
                if (!day) return;
                if (previous && *day != *previous + 1)
                    finding(file.name, line.number,
                            static_cast<std::int64_t>(view.column(CALENDAR_DAY)),
                            "giorno " + inQuotes(text) + " non successivo al giorno " +
                                inQuotes(last) + " della riga prima");
                if (first.empty()) first = text;
                last = text;
                previous = day;
                calendar_.push_back(*day);
            });
        if (!lines) return;
        // An empty calendar is either right (no period, so no running day)
        // or reported below; no day of LV_PERIOD.TXT is measured against it.
        calendarRead_ = !calendar_.empty();
        std::sort(calendar_.begin(), calendar_.end());
        calendar_.erase(std::unique(calendar_.begin(), calendar_.end()), calendar_.end());
        calendarRun_ = calendar_.empty() || calendar_.back() - calendar_.front() + 1 ==
                                                static_cast<std::int64_t>(calendar_.size());
        if (!period_) return;
        const auto& [start, end] = *period_;
        if (*lines > 0) {
            if (first.empty()) return;  // no day could be read: each is reported
            if (start != first)
                finding(
                    PROTOCOL, 1,
                    static_cast<std::int64_t>(field(PROTOCOL_LAYOUT, "period start").offset) + 1,
                    "inizio del periodo " + inQuotes(start) + " diverso dal primo giorno di " +
                        std::string(CALENDAR) + ", " + inQuotes(first));
            if (end != last)
                finding(PROTOCOL, 1,
                        static_cast<std::int64_t>(field(PROTOCOL_LAYOUT, "period end").offset) + 1,
                        "fine del periodo " + inQuotes(end) + " diversa dall'ultimo giorno di " +
                            std::string(CALENDAR) + ", " + inQuotes(last));
            return;
        }
        // No day: right only for a period that has none, as the writer
        // walks no days of a period whose texts are not dates in order.
        Timetable period;
        period.setPeriod(start, end);
        const Date from = period.periodStartDate();
        const Date to = period.periodEndDate();
        if (from.isValid() && to.isValid() && !from.after(to))
            finding(file.name, 0, 0,
                    "nessun giorno, ma il periodo di " + std::string(PROTOCOL) + " va da " +
                        inQuotes(start) + " a " + inQuotes(end));
    }

    bool inCalendar(std::int64_t day) const {
        if (calendarRun_)
            return !calendar_.empty() && day >= calendar_.front() && day <= calendar_.back();
        return std::binary_search(calendar_.begin(), calendar_.end(), day);
    }

    template <const RecordLayout& L>
    void checkHeaders(const CommunicationFile& file) {
        constexpr std::size_t HEADER_SEQUENCE = fieldIndex(L, "sequence");
        const auto lines = readRecords<L>(
            file.name, [&](const Line& line, const RecordView& view) {
                const auto sequence = numberIn(view.field(HEADER_SEQUENCE));
                if (!sequence) return;
                if (!trains_.empty() && *sequence <= trains_.back().sequence)
                    finding(file.name, line.number,
                            static_cast<std::int64_t>(view.column(HEADER_SEQUENCE)),
                            "numero di sequenza " + number(*sequence) +
                                " non maggiore del precedente " + number(trains_.back().sequence));
                trains_.push_back({*sequence});
            });
        if (!lines) return;
        headersRead_ = true;
        index_.reserve(trains_.size());
        for (std::size_t i = 0; i < trains_.size(); ++i)
            index_.emplace_back(trains_[i].sequence, i);
        std::sort(index_.begin(), index_.end());
    }

    TrainSummary* trainOf(std::int64_t sequence) {
        const auto at =
            std::lower_bound(index_.begin(), index_.end(), std::pair{sequence, std::size_t{0}});
        return at != index_.end() && at->first == sequence ? &trains_[at->second] : nullptr;
    }

    // The train of a per-train record: a new block when the number changes,
    // which must not go back to an earlier train.
    void enterTrain(TrainBlock& block, std::string_view file, std::int64_t line,
                    std::int64_t column, std::int64_t sequence) {
        if (block.sequence == sequence) return;
        if (block.sequence && sequence < *block.sequence)
            finding(
                file, line, column,
                "treno " + number(sequence) + " dopo il treno " + number(*block.sequence) +
                    ": i record di un treno vanno uno dopo l'altro, i treni in ordine di sequenza");
        block = TrainBlock{sequence, trainOf(sequence), -1, std::nullopt};
        if (headersRead_ && block.train == nullptr)
            finding(file, line, column,
                    "treno " + number(sequence) + " assente da " + std::string(HEADERS));
    }

    template <const RecordLayout& L>
    void checkDetails(const CommunicationFile& file) {
        constexpr std::size_t DETAIL_SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t DETAIL_TRANSIT = fieldIndex(L, "transit");
        TrainBlock block;
        readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
            const auto sequence = numberIn(view.field(DETAIL_SEQUENCE));
            const auto transit = numberIn(view.field(DETAIL_TRANSIT));
            if (!sequence || !transit) return;
            enterTrain(block, file.name, line.number,
                       static_cast<std::int64_t>(view.column(DETAIL_SEQUENCE)), *sequence);
            if (*transit != block.lastTransit + 1)
                finding(
                    file.name, line.number, static_cast<std::int64_t>(view.column(DETAIL_TRANSIT)),
                    "transito " + number(*transit) + " invece di " + number(block.lastTransit + 1) +
                        ": i transiti di un treno vanno numerati da 0, uno dopo l'altro");
            block.lastTransit = *transit;
        });
    }

    template <const RecordLayout& L>
    void checkPeriods(const CommunicationFile& file) {
        constexpr std::size_t PERIOD_SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t PERIOD_CADENCE = fieldIndex(L, "cadence code");
        constexpr std::size_t PERIOD_FIRST = fieldIndex(L, "first day");
        constexpr std::size_t PERIOD_LAST = fieldIndex(L, "last day");
        TrainBlock block;
        const auto lines = readRecords<L>(file.name, [&](const Line& line,
                                                         const RecordView& view) {
            checkCadence(file.name, line.number, view, PERIOD_CADENCE);
            const auto sequence = numberIn(view.field(PERIOD_SEQUENCE));
            if (!sequence) return;
            enterTrain(block, file.name, line.number,
                       static_cast<std::int64_t>(view.column(PERIOD_SEQUENCE)), *sequence);
            const auto first = days_.day(view.field(PERIOD_FIRST));
            // One day from that day to the same day, as the writer makes them.
            const auto last =
                fast_check::same(view.field(PERIOD_LAST).data(), view.field(PERIOD_FIRST))
                    ? first
                    : days_.day(view.field(PERIOD_LAST));
            // A record names its days: from its first to its last, and at
            // least one however its dates are damaged.
            if (block.train)
                block.train->days += first && last && *last >= *first ? *last - *first + 1 : 1;
            if (!first || !last) return;
            const auto column = [&](std::size_t index) {
                return static_cast<std::int64_t>(view.column(index));
            };
            const std::size_t outside = !calendarRead_        ? 0
                                        : !inCalendar(*first) ? PERIOD_FIRST
                                        : !inCalendar(*last)  ? PERIOD_LAST
                                                              : 0;
            if (outside != 0)
                finding(file.name, line.number, column(outside),
                        "giorno " + inQuotes(view.field(outside)) + " assente da " +
                            std::string(CALENDAR));
            else if (*last < *first)
                finding(file.name, line.number, column(PERIOD_LAST),
                        "ultimo giorno " + inQuotes(view.field(PERIOD_LAST)) + " prima del primo");
            else if (block.lastDay && *first <= *block.lastDay)
                finding(file.name, line.number, column(PERIOD_FIRST),
                        "giorno " + inQuotes(view.field(PERIOD_FIRST)) +
                            " non successivo ai giorni precedenti del treno");
            block.lastDay = *last;
        });
        periodsRead_ = lines.has_value();
    }

    void checkSheet(const CommunicationFile& file) {
        std::size_t columns = 0;
        std::size_t months = 0;
        std::size_t rows = 0;
        const auto lines = readLines(file.name, [&](const Line& line) {
            const std::string_view text = line.text;
            if (const std::size_t at = findUndefined1252(text); at != std::string_view::npos)
                finding(file.name, line.number, static_cast<std::int64_t>(at) + 1,
                        undefinedByte(text[at]));
            std::vector<std::string_view>& cells = cells_;
            cells.clear();
            for (std::size_t start = 0;;) {
                const std::size_t tab = text.find('\t', start);
                cells.push_back(text.substr(start, tab - start));
                if (tab == std::string_view::npos) break;
                start = tab + 1;
            }
            if (line.number == 1) {
                checkSheetHeader(file, text);
                columns = cells.size();
                const std::size_t declared = file.reading.columns().size();
                months = columns > declared ? columns - declared : 0;
                return;
            }
            checkSheetRow(file, line, cells, columns, months, rows++);
        });
        if (!lines) return;
        if (*lines == 0) {
            finding(file.name, 0, 0, "file vuoto: manca l'intestazione");
            return;
        }
        if (headersRead_ && rows < trains_.size())
            finding(file.name, *lines + 1, 0,
                    number(static_cast<std::int64_t>(rows)) + " righe di treni invece di " +
                        number(static_cast<std::int64_t>(trains_.size())) + ", una per record di " +
                        std::string(HEADERS));
    }

    void checkSheetHeader(const CommunicationFile& file, std::string_view header) {
        if (!period_) return;
        Timetable period;
        period.setPeriod(period_->first, period_->second);
        const std::string expected = file.reading.header()(period);
        if (header == expected) return;
        const auto differ =
            std::mismatch(header.begin(), header.end(), expected.begin(), expected.end());
        finding(file.name, 1, static_cast<std::int64_t>(differ.first - header.begin()) + 1,
                "intestazione diversa da quella del programma per il periodo di " +
                    std::string(PROTOCOL) + ": attesa " + inQuotes(expected));
    }

    void checkSheetRow(const CommunicationFile& sheet, const Line& line,
                       const std::vector<std::string_view>& cells, std::size_t columns,
                       std::size_t months, std::size_t row) {
        const std::string_view file = sheet.name;
        const auto declared = sheet.reading.columns();
        // A text holding a tab (a category, a name) moves the columns after
        // it, as the writer copies texts as they are: a longer row is right
        // when its last columns, the day count and the month counts, are.
        // GIORNI and the columns after it, the month counts last.
        const std::size_t tail =
            months + static_cast<std::size_t>(
                         declared.end() - std::find(declared.begin(), declared.end(), "GIORNI"));
        bool counted = cells.size() >= tail;
        for (std::size_t i = cells.size() - std::min(months, cells.size());
             counted && i < cells.size(); ++i)
            counted = numberIn(cells[i]).has_value();
        if (cells.size() < columns ||
            (cells.size() > columns &&
             !(counted && months > 0 && numberIn(cells[cells.size() - tail])))) {
            finding(file, line.number, static_cast<std::int64_t>(line.text.size()) + 1,
                    number(static_cast<std::int64_t>(cells.size())) + " colonne invece delle " +
                        number(static_cast<std::int64_t>(columns)) + " dell'intestazione");
            return;
        }
        if (!headersRead_) return;
        if (row >= trains_.size()) {
            finding(file, line.number, 1,
                    "riga in più: " + std::string(HEADERS) + " ha " +
                        number(static_cast<std::int64_t>(trains_.size())) + " record");
            return;
        }
        const TrainSummary& train = trains_[row];
        if (numberIn(cells[0]) != train.sequence) {
            finding(file, line.number, 1,
                    "NRO " + inQuotes(cells[0]) + " invece di " + number(train.sequence) +
                        ", il treno del record " + number(static_cast<std::int64_t>(row) + 1) +
                        " di " + std::string(HEADERS));
            return;
        }
        if (!periodsRead_ || cells.size() < tail) return;
        const std::string_view days = cells[cells.size() - tail];
        if (numberIn(days) != train.days) {
            const std::size_t column = static_cast<std::size_t>(days.data() - line.text.data()) + 1;
            finding(file, line.number, static_cast<std::int64_t>(column),
                    "GIORNI " + inQuotes(days) + ", ma " + std::string(PERIODS) + " ha " +
                        number(train.days) + " giorni del treno " + number(train.sequence));
        }
    }

    const fs::path& folder_;
    const std::function<void(const Finding&)>& report_;
    std::int64_t count_ = 0;

    DayMemo days_;
    std::string code_;
    std::string codeWhere_;
    std::optional<std::pair<std::string, std::string>> period_;
    std::vector<std::string> cadences_;
    bool cadencesRead_ = false;
    std::string lastCadence_;  // a cadence field found declared
    std::vector<std::int64_t> calendar_;
    bool calendarRead_ = false;
    bool calendarRun_ = false;  // its days one after the other, each once
    std::vector<TrainSummary> trains_;
    std::vector<std::pair<std::int64_t, std::size_t>> index_;
    bool headersRead_ = false;
    bool periodsRead_ = false;
    std::vector<std::string_view> cells_;
};

}  // namespace

std::int64_t checkCommunicationFolder(const fs::path& folder,
                                      const std::function<void(const Finding&)>& report) {
    return FolderChecker(folder, report).run();
}

}  // namespace sarvello
