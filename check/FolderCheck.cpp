// The folder check: each file of the communication table read a line at a
// time, in the table's order and as its entry declares it read back, so that
// every file can be compared with the ones before it. What is kept from file
// to file is small: the protocol's period, the declared cadences, the
// calendar's days and one summary per train of LV_HDORA.TXT (TrainSummary),
// with its days per month. The files that need only the ones before them,
// not one another, are checked side by side (FileLanes), and their findings
// handed on as reading them in turn would give them.

#include "check/FolderCheck.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/DeclaredReading.h"
#include "check/FastRecordCheck.h"
#include "check/FileLanes.h"
#include "check/LineReader.h"
#include "check/RecordCheck.h"
#include "check/RecordParts.h"
#include "check/SheetRows.h"
#include "check/TrainSummary.h"
#include "model/Date.h"
#include "model/Timetable.h"
#include "writers/CommunicationWriters.h"
#include "writers/RecordLayouts.h"
#include "writers/SummarySheet.h"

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
    return fast_check::number(digits);
}

// A number zero-filled to its field, a minus sign first when negative.
std::optional<std::int64_t> signedIn(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const auto n = numberIn(negative ? text.substr(1) : text);
    if (!n) return std::nullopt;
    return negative ? -*n : *n;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}

constexpr std::int64_t NO_TIME = 9999;  // a time field of a transit without that time

// Where a per-train file stands: the train of the records being read.
struct TrainBlock {
    std::optional<std::int64_t> sequence;
    TrainSummary* train = nullptr;
    std::uint16_t* monthCounts = nullptr;  // the train's, when kept
    std::int64_t lastTransit = -1;
    std::optional<std::int64_t> lastDay;
    std::string sequenceText;  // the sequence field as the block's records write it
};

// What the files read so far say of the communication, for the files read
// after them. The files read side by side (FileLanes) only read it, but
// for their trains' own members: those of the transits and those of the
// running days are apart.
struct CrossFile {
    std::string code_;
    std::string codeWhere_;
    std::optional<std::pair<std::string, std::string>> period_;
    std::vector<std::string> cadences_;
    bool cadencesRead_ = false;
    std::vector<std::int64_t> calendar_;
    bool calendarRead_ = false;
    bool calendarRun_ = false;  // its days one after the other, each once
    std::vector<TrainSummary> trains_;
    std::vector<std::pair<std::int64_t, std::size_t>> index_;
    bool headersRead_ = false;
    bool periodsRead_ = false;
    bool periodsWhole_ = false;  // every record of LV_PERIOD.TXT read
    bool transitsRead_ = false;
    bool transitsWhole_ = false;
    std::string_view transitsFile_;
    std::vector<MonthCount> months_;
    std::vector<std::uint16_t> monthCounts_;  // per train of trains_, per month of months_
    std::vector<std::uint16_t> monthTable_;   // per day from monthTableFrom_
    std::int64_t monthTableFrom_ = 0;
};

// A part of the running days' file checked on a lane of its own (see
// RecordParts.h); the days it reads of other parts' trains (a file out of
// order) are kept apart, and added once every part has ended.
struct PeriodPart : RecordPart {
    // Once it has ended.
    std::int64_t lines = 0;
    bool read = false;  // to its end
    std::int64_t unread = 0;
    struct Foreign {
        TrainSummary train{};
        std::vector<std::uint16_t> months;
    };
    std::unordered_map<std::size_t, Foreign> foreign;  // by the train's place
};

class FolderChecker {
  public:
    FolderChecker(const fs::path& folder, const std::function<void(const Finding&)>& report,
                  CrossFile& shared)
        : folder_(folder), report_(report), shared_(shared) {}

    std::int64_t run() {
        std::optional<FileLanes> lanes;
        if (FileLanes::worthIt()) lanes_ = &lanes.emplace();
        readDeclaredFiles(*this);
        handOnLanes();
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
        else if constexpr (R == RecordRole::Transits || R == RecordRole::RunningDays)
            checkBeside<L, R>(file);
        else
            static_assert(R == RecordRole::Protocol, "a role the check does not read");
    }
    void sheet(const CommunicationFile& file) {
        handOnLanes();
        checkSheet(file);
    }

  private:
    // The transits and the running days need only what the files before
    // them say, not one another: each is checked on a lane of its own,
    // once the communication code is known (the first file to hold one
    // sets it for the others). A second file of transits takes the
    // trains' times only when the first could not be read: it is checked
    // again, here, when that turns out so.
    template <const RecordLayout& L, RecordRole R>
    void checkBeside(const CommunicationFile& file) {
        constexpr bool TRANSITS = R == RecordRole::Transits;
        const auto checkHere = [this, &file](bool timing) {
            if constexpr (TRANSITS)
                checkDetails<L>(file, timing);
            else
                checkPeriods<L>(file);
        };
        if (lanes_ == nullptr || shared_.code_.empty()) {
            handOnLanes();
            checkHere(!shared_.transitsRead_);
            return;
        }
        if constexpr (!TRANSITS)
            if (checkInParts<L>(file)) return;
        const bool timing = TRANSITS && !transitsBeside_ && !shared_.transitsRead_;
        transitsBeside_ = transitsBeside_ || TRANSITS;
        const fs::path& folder = folder_;
        CrossFile& shared = shared_;
        lanes_->start(file.name,
                      [&folder, &shared, &file, timing](const FileLanes::Report& report) {
                          static_cast<void>(timing);  // read by the transits' lane only
                          FolderChecker lane(folder, report, shared);
                          if constexpr (TRANSITS)
                              lane.checkDetails<L>(file, timing);
                          else
                              lane.checkPeriods<L>(file);
                      });
        besides_.push_back(
            {TRANSITS, timing, [this, checkHere] { checkHere(!shared_.transitsRead_); }});
    }

    // A file that takes most of the check is cut into parts, each on a
    // lane of its own; false when it is not.
    template <const RecordLayout& L>
    bool checkInParts(const CommunicationFile& file) {
        auto whole = std::make_unique<LineReader>(folder_ / file.name);
        if (whole->status() != LineReader::Status::Open) return false;
        std::vector<PeriodPart> parts = recordParts<L, PeriodPart>(*whole);
        if (parts.size() < 2) return false;
        partsFile_ = std::move(whole);
        parts_ = std::move(parts);
        const fs::path& folder = folder_;
        CrossFile& shared = shared_;
        const LineReader& opened = *partsFile_;
        for (PeriodPart& part : parts_) {
            lanes_->start(file.name, [&folder, &shared, &file, &opened,
                                      &part](const FileLanes::Report& report) {
                FolderChecker lane(folder, report, shared);
                LineReader reader(opened, part.from, part.to);
                lane.checkPeriods<L>(file, &part, &reader);
            });
            besides_.push_back({false, false, {}, &part});
        }
        return true;
    }

    // A part's findings, their lines counted from the file's start.
    void handOnPart(PeriodPart& part) {
        if (partsFailed_) {  // the file could not be read to this part
            lanes_->drop();
        } else {
            const std::int64_t before = partsLines_;
            count_ += lanes_->handOn([&](const Finding& finding) {
                Finding moved = finding;
                moved.line += before;
                report_(moved);
            });
            partsLines_ += part.lines;
            partsUnread_ += part.unread;
            partsFailed_ = !part.read;
            if (partsFailed_ && &part != &parts_.back()) forgetFrom_ = (&part + 1)->firstSequence;
        }
        if (&part == &parts_.back()) endParts();
    }

    // Once every part has ended: the days of the parts not handed on
    // forgotten, the days read of other parts' trains added.
    void endParts() {
        const TrainSummary none{};
        const std::size_t months = shared_.months_.size();
        for (std::size_t i = 0; i < shared_.trains_.size(); ++i) {
            TrainSummary& train = shared_.trains_[i];
            if (train.sequence < forgetFrom_) continue;
            train.days = none.days;
            train.daysClean = none.daysClean;
            train.firstDay = none.firstDay;
            train.lastDay = none.lastDay;
            std::fill_n(shared_.monthCounts_.begin() + static_cast<std::ptrdiff_t>(i * months),
                        months, std::uint16_t{0});
        }
        for (const PeriodPart& part : parts_) {
            if (part.firstSequence >= forgetFrom_) break;
            for (const auto& [i, foreign] : part.foreign) {
                TrainSummary& train = shared_.trains_[i];
                train.days += foreign.train.days;
                train.daysClean = train.daysClean && foreign.train.daysClean;
                train.firstDay = std::min(train.firstDay, foreign.train.firstDay);
                train.lastDay = std::max(train.lastDay, foreign.train.lastDay);
                for (std::size_t m = 0; m < foreign.months.size(); ++m) {
                    std::uint16_t& count = shared_.monthCounts_[i * months + m];
                    count = static_cast<std::uint16_t>(count + foreign.months[m]);
                }
            }
        }
        shared_.periodsRead_ = !partsFailed_;
        shared_.periodsWhole_ = partsUnread_ == 0;
        parts_.clear();
        partsFile_.reset();
    }

    // The findings of the files on lanes, in their order.
    void handOnLanes() {
        for (const Beside& beside : besides_) {
            if (beside.part) {
                handOnPart(*beside.part);
                continue;
            }
            // Read only here, once the lanes before it have ended: the
            // first file of transits sets it.
            if (beside.transits && !beside.timing && !shared_.transitsRead_) {
                lanes_->drop();
                beside.checkAgain();
            } else {
                count_ += lanes_->handOn(report_);
            }
        }
        besides_.clear();
    }

    // Whether the line being read has had a finding.
    bool lineHasFindings() const { return count_ != countAtLine_; }

    void finding(std::string_view file, std::int64_t line, std::int64_t column,
                 std::string message) {
        ++count_;
        report_(Finding{std::string(file), line, column, std::move(message)});
    }

    // Reads the file's lines, reporting their ends; the number of lines, or
    // nothing when the file cannot be read (reported too).
    template <typename OnLine>
    std::optional<std::int64_t> readLines(std::string_view name, OnLine&& onLine,
                                          std::size_t expectedWidth = 0,
                                          LineReader* part = nullptr) {
        std::optional<LineReader> whole;
        LineReader& reader = part ? *part : whole.emplace(folder_ / name);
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
            countAtLine_ = count_;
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
    std::optional<std::int64_t> readRecords(std::string_view name, OnRecord&& onRecord,
                                            LineReader* part = nullptr) {
        RecordReader reader(L);
        RecordView plain = RecordView::declared(L);
        RecordView view;
        unreadRecords_ = 0;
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
                    if (!reader.read(line.text, view, report)) {
                        ++unreadRecords_;
                        return;
                    }
                }
                checkCode(name, line.number, read->field(CODE));
                onRecord(line, *read);
            },
            L.width(), part);
    }

    void checkCode(std::string_view file, std::int64_t line, std::string_view code) {
        if (code.size() == shared_.code_.size() && fast_check::same(code.data(), shared_.code_))
            return;
        if (shared_.code_.empty()) {
            if (!numberIn(code)) return;
            shared_.code_ = code;
            shared_.codeWhere_ = std::string(file) + ":" + number(line);
        } else if (numberIn(code)) {
            finding(file, line, 1,
                    "codice comunicazione " + inQuotes(code) + " diverso da " +
                        inQuotes(shared_.code_) + " di " + shared_.codeWhere_);
        }
    }

    // Reads a file of one record, handed to onRecord; more records, or
    // none, are each a finding that says what the one record is.
    template <const RecordLayout& L, typename OnRecord>
    std::optional<std::int64_t> readOneRecord(const CommunicationFile& file, std::string_view extra,
                                              std::string_view none, OnRecord&& onRecord) {
        const auto lines = readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
            if (line.number > 1)
                finding(file.name, line.number, 1, "record in più: " + std::string(extra));
            else
                onRecord(view);
        });
        if (lines && *lines == 0) finding(file.name, 0, 0, "file vuoto: " + std::string(none));
        return lines;
    }

    template <const RecordLayout& L>
    void checkProtocol(const CommunicationFile& file) {
        constexpr std::size_t PERIOD_START = fieldIndex(L, "period start");
        constexpr std::size_t PERIOD_END = fieldIndex(L, "period end");
        readOneRecord<L>(
            file, "il protocollo è uno solo", "manca il protocollo", [&](const RecordView& view) {
                shared_.period_ = std::pair{std::string(trimmed(view.field(PERIOD_START))),
                                            std::string(trimmed(view.field(PERIOD_END)))};
            });
    }

    // The communication declares its one cadence.
    template <const RecordLayout& L>
    void checkCadences(const CommunicationFile& file) {
        constexpr std::size_t DECLARED_CADENCE = fieldIndex(L, "cadence code");
        const auto lines = readOneRecord<L>(
            file, "la cadenza è una sola", "nessuna cadenza", [&](const RecordView& view) {
                shared_.cadences_.emplace_back(trimmed(view.field(DECLARED_CADENCE)));
            });
        shared_.cadencesRead_ = lines.has_value();
    }

    void checkCadence(std::string_view file, std::int64_t line, const RecordView& view,
                      std::size_t index) {
        const std::string_view field = view.field(index);
        if (field.size() == lastCadence_.size() && fast_check::same(field.data(), lastCadence_))
            return;  // as the record before
        const std::string_view code = trimmed(view.field(index));
        if (shared_.cadencesRead_ && std::find(shared_.cadences_.begin(), shared_.cadences_.end(),
                                               code) == shared_.cadences_.end())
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
        const auto lines = readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
            checkCadence(file.name, line.number, view, CALENDAR_CADENCE);
            const std::string_view text = view.field(CALENDAR_DAY);
            const auto day = days_.day(text);
            if (!day) return;
            if (previous && *day != *previous + 1)
                finding(file.name, line.number,
                        static_cast<std::int64_t>(view.column(CALENDAR_DAY)),
                        "giorno " + inQuotes(text) + " non successivo al giorno " + inQuotes(last) +
                            " della riga prima");
            if (first.empty()) first = text;
            last = text;
            previous = day;
            shared_.calendar_.push_back(*day);
        });
        if (!lines) return;
        // An empty calendar is either right (no period, so no running day)
        // or reported below; no day of LV_PERIOD.TXT is measured against it.
        shared_.calendarRead_ = !shared_.calendar_.empty();
        std::sort(shared_.calendar_.begin(), shared_.calendar_.end());
        shared_.calendar_.erase(std::unique(shared_.calendar_.begin(), shared_.calendar_.end()),
                                shared_.calendar_.end());
        shared_.calendarRun_ =
            shared_.calendar_.empty() || shared_.calendar_.back() - shared_.calendar_.front() + 1 ==
                                             static_cast<std::int64_t>(shared_.calendar_.size());
        if (!shared_.period_) return;
        const auto& [start, end] = *shared_.period_;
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
        if (shared_.calendarRun_)
            return !shared_.calendar_.empty() && day >= shared_.calendar_.front() &&
                   day <= shared_.calendar_.back();
        return std::binary_search(shared_.calendar_.begin(), shared_.calendar_.end(), day);
    }

    template <const RecordLayout& L>
    void checkHeaders(const CommunicationFile& file) {
        constexpr std::size_t HEADER_SEQUENCE = fieldIndex(L, "sequence");
        const auto lines = readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
            const auto sequence = numberIn(view.field(HEADER_SEQUENCE));
            if (!sequence) return;
            if (!shared_.trains_.empty() && *sequence <= shared_.trains_.back().sequence)
                finding(
                    file.name, line.number, static_cast<std::int64_t>(view.column(HEADER_SEQUENCE)),
                    "numero di sequenza " + number(*sequence) + " non maggiore del precedente " +
                        number(shared_.trains_.back().sequence));
            shared_.trains_.push_back({*sequence});
            // A longer record has other readings, which may place a
            // grown number's digits elsewhere: only one of the layout's
            // width says what the row must hold.
            if (!lineHasFindings() && line.text.size() == L.width())
                describe<L>(shared_.trains_.back(), view);
        });
        if (!lines) return;
        shared_.headersRead_ = true;
        if (shared_.period_) {
            Timetable period;
            period.setPeriod(shared_.period_->first, shared_.period_->second);
            shared_.months_ = buildMonthList(period);
            keepMonthCounts();
        }
        shared_.index_.reserve(shared_.trains_.size());
        for (std::size_t i = 0; i < shared_.trains_.size(); ++i)
            shared_.index_.emplace_back(shared_.trains_[i].sequence, i);
        std::sort(shared_.index_.begin(), shared_.index_.end());
    }

    // What the sheet's row of the train must agree with, from its header
    // record; left undescribed when a field does not read as the writer writes it.
    template <const RecordLayout& L>
    static void describe(TrainSummary& train, const RecordView& view) {
        constexpr std::size_t NUMBER = fieldIndex(L, "train number"),
                              FLAG = fieldIndex(L, "contract flag"),
                              METRES = fieldIndex(L, "metres"), MINUTES = fieldIndex(L, "minutes"),
                              CONTRACT_METRES = fieldIndex(L, "contract metres"),
                              CONTRACT_MINUTES = fieldIndex(L, "contract minutes"),
                              CATEGORY = fieldIndex(L, "category"),
                              STATIONS = fieldIndex(L, "stations");
        const auto metres = signedIn(view.field(METRES));
        const auto minutes = signedIn(view.field(MINUTES));
        const auto contractMetres = signedIn(view.field(CONTRACT_METRES));
        const auto contractMinutes = signedIn(view.field(CONTRACT_MINUTES));
        const auto flag = numberIn(view.field(FLAG));
        if (!metres || !minutes || !contractMetres || !contractMinutes || !flag || *flag > 1)
            return;
        const std::string_view numbers = trimmed(view.field(NUMBER));
        std::size_t count = 0;
        for (std::size_t start = 0; start <= numbers.size(); ++count) {
            const std::size_t star = std::min(numbers.find('*', start), numbers.size());
            const auto n = signedIn(numbers.substr(start, star - start));
            if (!n || count == train.numbers.size()) return;
            train.numbers[count] = *n;
            start = star + 1;
        }
        train.numberCount = static_cast<std::uint8_t>(count);
        train.contracted = *flag == 1;
        train.metres = *metres;
        train.minutes = *minutes;
        train.contractMetres = *contractMetres;
        train.contractMinutes = *contractMinutes;
        const std::string_view category = view.field(CATEGORY);
        if (category.size() > UINT8_MAX) return;
        train.categoryWidth = static_cast<std::uint8_t>(category.size());
        train.category = textHash(category);
        train.stations = textHash(trailingBlanksOff(view.field(STATIONS)));
        train.described = true;
    }

    TrainSummary* trainOf(std::int64_t sequence) {
        const auto at = std::lower_bound(shared_.index_.begin(), shared_.index_.end(),
                                         std::pair{sequence, std::size_t{0}});
        return at != shared_.index_.end() && at->first == sequence ? &shared_.trains_[at->second]
                                                                   : nullptr;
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
        TrainSummary* train = trainOf(sequence);
        std::uint16_t* counts = train && !shared_.months_.empty()
                                    ? shared_.monthCounts_.data() +
                                          static_cast<std::size_t>(train - shared_.trains_.data()) *
                                              shared_.months_.size()
                                    : nullptr;
        if (part_ && train && !part_->owns(sequence)) {  // another part's train
            PeriodPart::Foreign& foreign =
                part_->foreign[static_cast<std::size_t>(train - shared_.trains_.data())];
            foreign.months.resize(shared_.months_.size());
            train = &foreign.train;
            counts = counts ? foreign.months.data() : nullptr;
        }
        block = TrainBlock{sequence, train, counts, -1, std::nullopt, {}};
        if (shared_.headersRead_ && block.train == nullptr)
            finding(file, line, column,
                    "treno " + number(sequence) + " assente da " + std::string(HEADERS));
    }

    // Enters the train of the record's sequence field, at index; false when
    // the field is not a number. The records of a train write the same
    // field, which is then not read again.
    [[gnu::always_inline]] bool enterTrainOf(TrainBlock& block, std::string_view file,
                                             const Line& line, const RecordView& view,
                                             std::size_t index) {
        const std::string_view field = view.field(index);
        if (block.sequence && field.size() == block.sequenceText.size() &&
            fast_check::same(field.data(), block.sequenceText))
            return true;
        const auto sequence = numberIn(field);
        if (!sequence) return false;
        enterTrain(block, file, line.number, static_cast<std::int64_t>(view.column(index)),
                   *sequence);
        block.sequenceText.assign(field);
        return true;
    }

    template <const RecordLayout& L>
    void checkDetails(const CommunicationFile& file, bool timing) {
        constexpr std::size_t DETAIL_SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t DETAIL_TRANSIT = fieldIndex(L, "transit");
        constexpr std::size_t ARRIVAL = fieldIndex(L, "arrival");
        constexpr std::size_t DEPARTURE = fieldIndex(L, "departure");
        // The trains' times are taken from the first file of transits read
        // (timing); the others hold the same.
        TrainBlock block;
        const auto lines = readRecords<L>(file.name, [&](const Line& line, const RecordView& view) {
            const auto transit = numberIn(view.field(DETAIL_TRANSIT));
            if (!transit || !enterTrainOf(block, file.name, line, view, DETAIL_SEQUENCE)) return;
            if (*transit != block.lastTransit + 1)
                finding(
                    file.name, line.number, static_cast<std::int64_t>(view.column(DETAIL_TRANSIT)),
                    "transito " + number(*transit) + " invece di " + number(block.lastTransit + 1) +
                        ": i transiti di un treno vanno numerati da 0, uno dopo l'altro");
            block.lastTransit = *transit;
            if (!timing || block.train == nullptr) return;
            TrainSummary& train = *block.train;
            train.hasTransits = true;
            train.timed = train.timed && !lineHasFindings();
            const auto minute = [&](std::size_t index) {
                const auto hhmm = signedIn(view.field(index));
                return !hhmm || *hhmm == NO_TIME
                           ? NO_MINUTE
                           : static_cast<std::int32_t>(*hhmm / 100 * 60 + *hhmm % 100);
            };
            if (*transit == 0) train.departure = minute(DEPARTURE);
            if (const std::int32_t arrival = minute(ARRIVAL); arrival != NO_MINUTE)
                train.arrival = arrival;
        });
        if (timing && lines) {
            shared_.transitsRead_ = true;
            shared_.transitsWhole_ = unreadRecords_ == 0;
            shared_.transitsFile_ = file.name;
        }
    }

    template <const RecordLayout& L>
    void checkPeriods(const CommunicationFile& file, PeriodPart* part = nullptr,
                      LineReader* partReader = nullptr) {
        constexpr std::size_t PERIOD_SEQUENCE = fieldIndex(L, "sequence");
        constexpr std::size_t PERIOD_CADENCE = fieldIndex(L, "cadence code");
        constexpr std::size_t PERIOD_FIRST = fieldIndex(L, "first day");
        constexpr std::size_t PERIOD_LAST = fieldIndex(L, "last day");
        TrainBlock block;
        part_ = part;
        if (part) {  // as the records before it leave it
            block.sequence = part->sequenceBefore;
            block.sequenceText = part->sequenceTextBefore;
        }
        const auto lines = readRecords<L>(
            file.name,
            [&](const Line& line, const RecordView& view) {
                checkCadence(file.name, line.number, view, PERIOD_CADENCE);
                if (!enterTrainOf(block, file.name, line, view, PERIOD_SEQUENCE)) return;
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
                if (!first || !last) {
                    if (block.train) block.train->daysClean = false;
                    return;
                }
                const auto column = [&](std::size_t index) {
                    return static_cast<std::int64_t>(view.column(index));
                };
                const std::size_t outside = !shared_.calendarRead_ ? 0
                                            : !inCalendar(*first)  ? PERIOD_FIRST
                                            : !inCalendar(*last)   ? PERIOD_LAST
                                                                   : 0;
                if (outside != 0)
                    finding(file.name, line.number, column(outside),
                            "giorno " + inQuotes(view.field(outside)) + " assente da " +
                                std::string(CALENDAR));
                else if (*last < *first)
                    finding(
                        file.name, line.number, column(PERIOD_LAST),
                        "ultimo giorno " + inQuotes(view.field(PERIOD_LAST)) + " prima del primo");
                else if (block.lastDay && *first <= *block.lastDay)
                    finding(file.name, line.number, column(PERIOD_FIRST),
                            "giorno " + inQuotes(view.field(PERIOD_FIRST)) +
                                " non successivo ai giorni precedenti del treno");
                block.lastDay = *last;
                if (block.train) {
                    if (*first == *last && !lineHasFindings())
                        addDay(block, *first);
                    else
                        addDays(block, *first, *last, lineHasFindings());
                }
            },
            partReader);
        if (part) {
            part->lines = lines.value_or(0);
            part->read = lines.has_value();
            part->unread = unreadRecords_;
            return;
        }
        shared_.periodsRead_ = lines.has_value();
        shared_.periodsWhole_ = unreadRecords_ == 0;
    }

    // A record's day into the train's span and month counts, as the writer
    // writes each day: a record of its own.
    [[gnu::always_inline]] void addDay(TrainBlock& block, std::int64_t day) {
        TrainSummary& train = *block.train;
        train.firstDay = std::min(train.firstDay, day);
        train.lastDay = std::max(train.lastDay, day);
        if (block.monthCounts == nullptr) return;
        if (const std::uint16_t month = monthOf(day); month != NO_MONTH) ++block.monthCounts[month];
    }

    // A record of other days: its span counted when it is short and the
    // record has no finding.
    [[gnu::noinline]] void addDays(TrainBlock& block, std::int64_t first, std::int64_t last,
                                   bool withFindings) {
        constexpr std::int64_t LONGEST = 366;
        if (withFindings || last < first || last - first >= LONGEST) {
            block.train->daysClean = false;
            return;
        }
        for (std::int64_t day = first; day <= last; ++day) addDay(block, day);
    }

    static constexpr std::uint16_t NO_MONTH = UINT16_MAX;
    // The months of a period whose trains' days are counted per month: a
    // period of the program has a year or so, a longer one would make the
    // counts take the memory of a timetable.
    static constexpr std::size_t MOST_MONTHS = 120;

    // The month of each day of the period's months, for counting the
    // trains' days.
    void keepMonthCounts() {
        if (shared_.months_.size() > MOST_MONTHS) shared_.months_.clear();
        shared_.monthCounts_.assign(shared_.trains_.size() * shared_.months_.size(), 0);
        shared_.monthTable_.clear();
        for (std::size_t i = 0; i < shared_.months_.size(); ++i) {
            const Date first =
                Date::fromFields(shared_.months_[i].year, shared_.months_[i].month, 1);
            if (!first.isValid()) continue;
            const std::int64_t from = first.dayNumber().time_since_epoch().count();
            if (shared_.monthTable_.empty()) shared_.monthTableFrom_ = from;
            if (from < shared_.monthTableFrom_) continue;  // months in order only
            for (Date d = first; d.isValid() && d.month() == shared_.months_[i].month;
                 d = d.nextDay()) {
                const auto at = static_cast<std::size_t>(d.dayNumber().time_since_epoch().count() -
                                                         shared_.monthTableFrom_);
                if (at >= shared_.monthTable_.size()) shared_.monthTable_.resize(at + 1, NO_MONTH);
                if (shared_.monthTable_[at] == NO_MONTH)
                    shared_.monthTable_[at] = static_cast<std::uint16_t>(i);
            }
        }
    }

    // The place in shared_.months_ of the day's month, or NO_MONTH.
    [[gnu::always_inline]] std::uint16_t monthOf(std::int64_t day) const {
        const auto at = static_cast<std::uint64_t>(day - shared_.monthTableFrom_);
        return at < shared_.monthTable_.size() ? shared_.monthTable_[at] : NO_MONTH;
    }

    void checkSheet(const CommunicationFile& file) {
        SheetRowCheck rows(file.reading.columns());
        const SheetSources sources{
            shared_.headersRead_ ? HEADERS : std::string_view(),
            shared_.transitsRead_ && shared_.transitsWhole_ ? shared_.transitsFile_
                                                            : std::string_view(),
            shared_.periodsRead_ ? PERIODS : std::string_view(),
            shared_.periodsWhole_,
            shared_.trains_.size(),
            shared_.months_.size(),
        };
        std::size_t row = 0;
        const auto lines = readLines(file.name, [&](const Line& line) {
            const std::string_view text = line.text;
            const std::size_t undefined = findUndefined1252(text);
            if (undefined != std::string_view::npos)
                finding(file.name, line.number, static_cast<std::int64_t>(undefined) + 1,
                        undefinedByte(text[undefined]));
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
                rows.setHeader(cells);
                return;
            }
            const TrainSummary* train =
                row < shared_.trains_.size() ? &shared_.trains_[row] : nullptr;
            const std::span<const std::uint16_t> monthCounts =
                train && !shared_.months_.empty()
                    ? std::span<const std::uint16_t>(shared_.monthCounts_)
                          .subspan(row * shared_.months_.size(), shared_.months_.size())
                    : std::span<const std::uint16_t>();
            rows.check(line, cells, row++, train, monthCounts, undefined != std::string_view::npos,
                       sources, [&](std::int64_t column, const std::string& message) {
                           finding(file.name, line.number, column, message);
                       });
        });
        if (!lines) return;
        if (*lines == 0) {
            finding(file.name, 0, 0, "file vuoto: manca l'intestazione");
            return;
        }
        if (shared_.headersRead_ && row < shared_.trains_.size())
            finding(file.name, *lines + 1, 0,
                    number(static_cast<std::int64_t>(row)) + " righe di treni invece di " +
                        number(static_cast<std::int64_t>(shared_.trains_.size())) +
                        ", una per record di " + std::string(HEADERS));
    }

    void checkSheetHeader(const CommunicationFile& file, std::string_view header) {
        if (!shared_.period_) return;
        Timetable period;
        period.setPeriod(shared_.period_->first, shared_.period_->second);
        const std::string expected = file.reading.header()(period);
        if (header == expected) return;
        const auto differ =
            std::mismatch(header.begin(), header.end(), expected.begin(), expected.end());
        finding(file.name, 1, static_cast<std::int64_t>(differ.first - header.begin()) + 1,
                "intestazione diversa da quella del programma per il periodo di " +
                    std::string(PROTOCOL) + ": attesa " + inQuotes(expected));
    }

    const fs::path& folder_;
    const std::function<void(const Finding&)>& report_;
    CrossFile& shared_;
    std::int64_t count_ = 0;

    // A file checked on a lane.
    struct Beside {
        bool transits;
        bool timing;                       // whether it takes the trains' times
        std::function<void()> checkAgain;  // here, as the files before it say
        PeriodPart* part = nullptr;        // of the running days' file, or null
    };
    PeriodPart* part_ = nullptr;  // the part this checker reads
    std::unique_ptr<LineReader> partsFile_;
    std::vector<PeriodPart> parts_;
    std::int64_t partsLines_ = 0;
    std::int64_t partsUnread_ = 0;
    bool partsFailed_ = false;
    std::int64_t forgetFrom_ = INT64_MAX;  // the trains whose days are forgotten
    FileLanes* lanes_ = nullptr;
    std::vector<Beside> besides_;
    bool transitsBeside_ = false;

    DayMemo days_;
    std::string lastCadence_;  // a cadence field found declared
    std::int64_t countAtLine_ = 0;
    std::int64_t unreadRecords_ = 0;  // of the file being read
    std::vector<std::string_view> cells_;
};

}  // namespace

std::int64_t checkCommunicationFolder(const fs::path& folder,
                                      const std::function<void(const Finding&)>& report) {
    CrossFile shared;
    return FolderChecker(folder, report, shared).run();
}

}  // namespace sarvello
