// FoglioRiepilogo.TXT: the tab-separated summary sheet for people, one line
// per included train with a column for each month of the period.

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"
#include "writers/SummarySheet.h"
#include "writers/TrainWalk.h"

namespace sarvello {

// Every month from the period's start month to its end month, both included,
// and at least the start month.
std::vector<MonthCount> buildMonthList(const Timetable& timetable) {
    const int endYear = timetable.periodEndYear();
    const int endMonth = timetable.periodEndMonth();
    int y = timetable.periodStartYear();
    int m = timetable.periodStartMonth();
    std::vector<MonthCount> months;
    for (;;) {
        months.push_back({y, m, 0});
        if (m == 12) ++y;
        if (y > endYear) break;
        m = m == 12 ? 1 : m + 1;
        if (y == endYear && m > endMonth) break;
        // A start month above 12 would never reach December: the list would
        // grow without end before the end year.
        if (m > 12 && y != endYear) break;
    }
    return months;
}

std::string monthLabels(const std::vector<MonthCount>& months) {
    static constexpr std::array<std::string_view, 12> NAMES = {
        "Gen", "Feb", "Mar", "Apr", "Mag", "Giu", "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
    std::string labels;
    for (const MonthCount& entry : months) {
        const std::string_view name = entry.month >= 1 && entry.month <= 12
                                          ? NAMES[static_cast<std::size_t>(entry.month - 1)]
                                          : "???";
        appendText<"\t%s%d">(labels, name, static_cast<std::int64_t>(entry.year) - 2000);
    }
    return labels;
}

std::string summarySheetHeader(const Timetable& timetable) {
    std::string header =
        formatText<SHEET_HEADER_FORMAT<SUMMARY_COLUMNS>>(monthLabels(buildMonthList(timetable)));
    header.pop_back();  // the line end
    return header;
}

// "%1.3lf" of metres * 0.001, with a decimal comma. to_chars gives printf's
// digits whatever the process locale says the decimal point is.
void appendKilometres(std::string& to, double metres) {
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, metres * 0.001, std::chars_format::fixed, 3);
    for (const char* p = digits; p < result.ptr; ++p) to += *p == '.' ? ',' : *p;
}

void appendDuration(std::string& to, int minutes) {
    if (minutes <= 60)
        appendText<"%dm">(to, minutes);
    else
        appendText<"%dh %02dm">(to, minutes / 60, minutes % 60);
}

void appendTimeOfDay(std::string& to, int minute) {
    appendText<"%d:%02d">(to, minute / 60, minute % 60);
}

namespace {

bool earlier(const RunningDay& a, const RunningDay& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

}  // namespace

void appendDaySpan(std::string& to, const RunningDay& earliest, const RunningDay& latest) {
    if (!earlier(earliest, latest) && !earlier(latest, earliest))
        appendText<"%02d/%02d/%04d">(to, earliest.day, earliest.month, earliest.year);
    else
        appendText<"%02d/%02d/%04d - %02d/%02d/%04d">(
            to, earliest.day, earliest.month, earliest.year, latest.day, latest.month, latest.year);
}

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// The relation texts met so far; a pair and its reverse share the first text written.
class RelationList {
  public:
    std::string_view relation(std::string_view from, std::string_view to) {
        forward_.clear();
        appendText<"%s / %s">(forward_, from, to);
        backward_.clear();
        appendText<"%s / %s">(backward_, to, from);
        const auto f = positions_.find(std::string_view(forward_));
        const auto b = positions_.find(std::string_view(backward_));
        if (f != positions_.end() || b != positions_.end()) {
            if (b == positions_.end() || (f != positions_.end() && f->second < b->second))
                return f->first;
            return b->first;
        }
        const std::size_t position = positions_.size();
        return positions_.emplace(forward_, position).first->first;
    }

  private:
    // text -> place in the list; the list's texts are unique, as a text is
    // added only when neither direction is there.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> positions_;
    std::string forward_;
    std::string backward_;
};

// Counts a train's running days into the month list: GIORNI, the span
// PERIODO and the month counts.
class RunningDaySummary {
  public:
    explicit RunningDaySummary(std::vector<MonthCount>& months) : months_(months) {}

    int count(const TrainRecord& train) {
        for (MonthCount& entry : months_) entry.count = 0;
        RunningDay earliest = NO_EARLIEST_DAY;
        RunningDay latest = NO_LATEST_DAY;
        const std::vector<TrainDay>& days = train.runningDays;
        // A run of days of one month at a time: inside it only the day
        // changes, so its least and greatest are compared with the span once.
        for (std::size_t i = 0; i < days.size();) {
            const int year = days[i].year;
            const int monthNumber = days[i].month;
            int firstDay = days[i].day;
            int lastDay = firstDay;
            const std::size_t start = i;
            for (++i; i < days.size() && days[i].month == monthNumber && days[i].year == year;
                 ++i) {
                firstDay = std::min<int>(firstDay, days[i].day);
                lastDay = std::max<int>(lastDay, days[i].day);
            }
            if (MonthCount* month = find(days[start])) month->count += static_cast<int>(i - start);
            const RunningDay low{firstDay, monthNumber, year};
            const RunningDay high{lastDay, monthNumber, year};
            if (earlier(low, earliest)) earliest = low;
            if (earlier(latest, high)) latest = high;
        }
        earliest_ = earliest;
        latest_ = latest;
        return static_cast<int>(days.size());
    }

    void appendSpan(std::string& to) const { appendDaySpan(to, earliest_, latest_); }

    void appendCounts(std::string& to) const {
        for (const MonthCount& entry : months_) appendText<"\t%d">(to, entry.count);
    }

  private:
    MonthCount* find(const RunningDay& day) {
        // Months follow one another, so the entry is usually where the
        // calendar puts it; a list made from odd period texts is searched.
        if (!months_.empty()) {
            const std::int64_t at = (static_cast<std::int64_t>(day.year) - months_[0].year) * 12 +
                                    (day.month - months_[0].month);
            if (at >= 0 && at < static_cast<std::int64_t>(months_.size())) {
                MonthCount& entry = months_[static_cast<std::size_t>(at)];
                if (entry.year == day.year && entry.month == day.month) return &entry;
            }
        }
        for (MonthCount& entry : months_)
            if (entry.year == day.year && entry.month == day.month) return &entry;
        return nullptr;
    }

    std::vector<MonthCount>& months_;
    RunningDay earliest_{};
    RunningDay latest_{};
};

// The texts of a train line, kept from line to line so that their storage is reused.
struct LineTexts {
    std::string trainNumber, firstNew, laterNew, departure, arrival, contractDeparture,
        contractArrival, kilometres, duration, contractKilometres, contractDuration,
        totalKilometres, totalDuration, span, monthCounts;

    void clear() {
        for (std::string* text :
             {&trainNumber, &firstNew, &laterNew, &departure, &arrival, &contractDeparture,
              &contractArrival, &kilometres, &duration, &contractKilometres, &contractDuration,
              &totalKilometres, &totalDuration, &span, &monthCounts})
            text->clear();
    }
};

}  // namespace

int writeSummarySheet(const WriterContext& context) {
    const Timetable& timetable = context.timetable;
    return writeDeclaredFile<writeSummarySheet>(context, [&](RecordOutput& out) {
        std::vector<MonthCount> months = buildMonthList(timetable);
        if (!out.record<SHEET_HEADER_FORMAT<SUMMARY_COLUMNS>>(monthLabels(months))) return;
        RelationList relations;
        RunningDaySummary summary(months);
        LineTexts t;
        const std::string_view none;
        walkTrains<writeSummarySheet>(context, out, [&](const WalkedTrain& walked) {
            const TrainRecord& train = walked.train;
            const bool contracted = walked.contracted;

            t.clear();
            appendText<"%ld">(t.trainNumber, train.trainNumber);
            const auto& changes = train.numberChanges;
            if (!changes.empty()) appendText<"%ld">(t.firstNew, changes[0].newNumber);
            if (changes.size() >= 2) {
                appendText<"%ld">(t.laterNew, changes[1].newNumber);
                for (std::size_t i = 2; i < changes.size(); ++i)
                    appendText<"/%ld">(t.laterNew, changes[i].newNumber);
            }
            if (!train.transits.empty()) {
                appendTimeOfDay(t.departure, train.transits.front().departureMinute);
                appendTimeOfDay(t.arrival, train.transits.back().arrivalMinute);
            }
            appendKilometres(t.kilometres, train.metres);
            appendDuration(t.duration, train.durationMinutes);
            const int days = summary.count(train);
            if (contracted) {
                appendTimeOfDay(t.contractDeparture, train.contractDepartureMinute);
                appendTimeOfDay(t.contractArrival, train.contractArrivalMinute);
                appendKilometres(t.contractKilometres, train.contractMetres);
                appendDuration(t.contractDuration, train.contractDurationMinutes);
                appendKilometres(t.totalKilometres,
                                 static_cast<double>(train.contractMetres) * days);
                appendDuration(t.totalDuration, totalMinutes(train.contractDurationMinutes, days));
            } else {
                t.contractKilometres = SUMMARY_NO_KILOMETRES;
                t.totalKilometres = SUMMARY_NO_KILOMETRES;
            }
            summary.appendSpan(t.span);
            summary.appendCounts(t.monthCounts);

            // The columns in the order of SUMMARY_COLUMNS, then the month counts.
            return out.record<SHEET_LINE_FORMAT<SUMMARY_COLUMNS>>(
                walked.sequence, t.trainNumber, t.firstNew, t.laterNew, train.category,
                contracted ? SUMMARY_CONTRACTED : SUMMARY_NOT_CONTRACTED,
                relations.relation(train.originName, train.destinationName), t.departure, t.arrival,
                contracted ? std::string_view(train.contractFromName) : none,
                contracted ? std::string_view(train.contractToName) : none, t.contractDeparture,
                t.contractArrival, t.kilometres, t.duration, t.contractKilometres,
                t.contractDuration, days, t.totalKilometres, t.totalDuration, t.span,
                t.monthCounts);
        });
    });
}

}  // namespace sarvello
