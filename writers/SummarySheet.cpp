// FoglioRiepilogo.TXT: the tab-separated summary sheet for people, one line
// per included train with a column for each month of the period.

#include <array>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

namespace {

struct MonthCount {
    int year;
    int month;
    int count;
};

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
        const std::string_view name =
            entry.month >= 1 && entry.month <= 12 ? NAMES[static_cast<std::size_t>(entry.month - 1)]
                                                  : "???";
        labels += formatText<"\t%s%d">(name, static_cast<std::int64_t>(entry.year) - 2000);
    }
    return labels;
}

// "%1.3lf" of metres * 0.001, with a decimal comma. to_chars gives printf's
// digits whatever the process locale says the decimal point is.
std::string kilometres(double metres) {
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, metres * 0.001, std::chars_format::fixed, 3);
    std::string text(digits, result.ptr);
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

std::string duration(int minutes) {
    if (minutes <= 60) return formatText<"%dm">(minutes);
    return formatText<"%dh %02dm">(minutes / 60, minutes % 60);
}

std::string timeOfDay(int minute) { return formatText<"%d:%02d">(minute / 60, minute % 60); }

// The relation texts met so far; a pair and its reverse share the first text written.
class RelationList {
public:
    std::string_view relation(std::string_view from, std::string_view to) {
        std::string forward = formatText<"%s / %s">(from, to);
        std::string backward = formatText<"%s / %s">(to, from);
        const auto f = positions_.find(forward);
        const auto b = positions_.find(backward);
        if (f != positions_.end() || b != positions_.end()) {
            if (b == positions_.end() || (f != positions_.end() && f->second < b->second))
                return f->first;
            return b->first;
        }
        const std::size_t position = positions_.size();
        return positions_.emplace(std::move(forward), position).first->first;
    }

private:
    std::unordered_map<std::string, std::size_t> positions_;  // text -> place in the list
};

bool earlier(const RunningDay& a, const RunningDay& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

// Counts the train's running days into the month list and returns GIORNI
// and the span text PERIODO.
class RunningDaySummary {
public:
    explicit RunningDaySummary(std::vector<MonthCount>& months) : months_(months) {}

    int count(const TrainRecord& train) {
        for (MonthCount& entry : months_) entry.count = 0;
        earliest_ = {99, 99, 9999};
        latest_ = {0, 0, 0};
        int days = 0;
        for (const RunningDay& day : train.runningDays) {
            if (MonthCount* entry = find(day)) ++entry->count;
            ++days;
            if (earlier(day, earliest_)) earliest_ = day;
            if (earlier(latest_, day)) latest_ = day;
        }
        return days;
    }

    std::string span() const {
        if (!earlier(earliest_, latest_) && !earlier(latest_, earliest_))
            return formatText<"%02d/%02d/%04d">(earliest_.day, earliest_.month, earliest_.year);
        return formatText<"%02d/%02d/%04d - %02d/%02d/%04d">(earliest_.day, earliest_.month,
                                                            earliest_.year, latest_.day,
                                                            latest_.month, latest_.year);
    }

    std::string countTexts() const {
        std::string texts;
        for (const MonthCount& entry : months_) texts += formatText<"\t%d">(entry.count);
        return texts;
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

std::string laterNumbers(const std::vector<NumberChangeRecord>& changes) {
    if (changes.size() < 2) return {};
    std::string text = formatText<"%ld">(changes[1].newNumber);
    for (std::size_t i = 2; i < changes.size(); ++i) text += formatText<"/%ld">(changes[i].newNumber);
    return text;
}

}  // namespace

int writeSummarySheet(const WriterContext& context) {
    const Timetable& timetable = context.timetable;
    return writeCommunicationFile(
        context, "FoglioRiepilogo.TXT", countTrains(timetable), [&](RecordOutput& out) {
            std::vector<MonthCount> months = buildMonthList(timetable);
            if (!out.record<"NRO\tTRENO1\tTRENO2\tTRENO3\tCLASSIFICA\tCONTRATTO\tRELAZIONE\t"
                            "ORARIO_P\tORARIO_A\tINIZIO\tFINE\tORA_INIZIO\tORA_FINE\tKM\tDURATA\t"
                            "KM CONTR.\tDURATA CONTR.\tGIORNI\tKM TOT.\tDURATA TOT.\tPERIODO%s\n">(
                    monthLabels(months)))
                return;
            RelationList relations;
            RunningDaySummary summary(months);
            std::int64_t sequence = -1;
            for (const auto& trainPointer : timetable.trains) {
                const TrainRecord& train = *trainPointer;
                ++sequence;
                out.advance();
                const bool passenger = timetable.isPassengerCategory(train.category) == 1;
                if (!passenger && context.nonPassengerMode == 1) continue;
                const bool contracted = passenger && train.hasContract == 1;

                const auto& changes = train.numberChanges;
                const auto& transits = train.transits;
                const int days = summary.count(train);
                const std::string none;
                if (!out.record<"%ld\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t"
                                "%s\t%d\t%s\t%s\t%s%s\n">(
                        sequence, formatText<"%ld">(train.trainNumber),
                        changes.empty() ? none : formatText<"%ld">(changes[0].newNumber),
                        laterNumbers(changes), train.category,
                        contracted ? "Regione Belvana" : "N.C.",
                        relations.relation(train.originName, train.destinationName),
                        transits.empty() ? none : timeOfDay(transits.front().departureMinute),
                        transits.empty() ? none : timeOfDay(transits.back().arrivalMinute),
                        contracted ? train.contractFromName : none,
                        contracted ? train.contractToName : none,
                        contracted ? timeOfDay(train.contractDepartureMinute) : none,
                        contracted ? timeOfDay(train.contractArrivalMinute) : none,
                        kilometres(train.metres), duration(train.durationMinutes),
                        contracted ? kilometres(train.contractMetres) : std::string("0"),
                        contracted ? duration(train.contractDurationMinutes) : none, days,
                        contracted ? kilometres(static_cast<double>(train.contractMetres) * days)
                                   : std::string("0"),
                        contracted ? duration(static_cast<std::int32_t>(
                                         static_cast<std::int64_t>(train.contractDurationMinutes) *
                                         days))
                                   : none,
                        summary.span(), summary.countTexts()))
                    return;
            }
        });
}

}  // namespace sarvello
