// The summary sheet's rows checked cell by cell: first each against its
// column's kind, then, for the row's train, against what LV_HDORA.TXT, the
// first file of transits and LV_PERIOD.TXT say of it, each value written
// again by the writer's own formatting and compared as text.

#include "check/SheetRows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "check/RecordCheck.h"
#include "platform/Text1252.h"
#include "writers/RecordLayouts.h"
#include "writers/SummarySheet.h"

namespace sarvello {

namespace {

std::string number(std::int64_t n) {
    return std::to_string(n);
}

// n counts days from 1 January 1970, the epoch of sys_days: 0 is that day and 59 is 1 March 1970.
RunningDay dayOfNumber(std::int64_t n) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{n}}};
    return RunningDay{static_cast<std::int32_t>(static_cast<unsigned>(date.day())),
                      static_cast<std::int32_t>(static_cast<unsigned>(date.month())),
                      static_cast<std::int32_t>(date.year())};
}

}  // namespace

// Looks the columns up by header once, so that the checks of a row work with indexes. A header
// that is not declared gives NONE, which has to lie above any real column: value() then finds
// nothing there and the checks of that column are skipped.
SheetRowCheck::SheetRowCheck(std::span<const SheetColumn> declared) : declared_(declared) {
    const auto at = [&](std::string_view header) {
        for (std::size_t i = 0; i < declared_.size(); ++i)
            if (declared_[i].header == header) return i;
        return NONE;
    };
    nro_ = at("NRO"), number_ = at("TRENO1"), firstNew_ = at("TRENO2"), laterNew_ = at("TRENO3"),
    category_ = at("CLASSIFICA"), contract_ = at("CONTRATTO"), relation_ = at("RELAZIONE"),
    departure_ = at("ORARIO_P"), arrival_ = at("ORARIO_A"), from_ = at("INIZIO"), to_ = at("FINE"),
    contractDeparture_ = at("ORA_INIZIO"), contractArrival_ = at("ORA_FINE"), km_ = at("KM"),
    duration_ = at("DURATA"), contractKm_ = at("KM CONTR."),
    contractDuration_ = at("DURATA CONTR."), days_ = at("GIORNI"), totalKm_ = at("KM TOT."),
    totalDuration_ = at("DURATA TOT."), span_ = at("PERIODO");
    // The loop runs from the last column to the first, so lastText_ takes the first Text column it
    // meets and firstText_ ends at the lowest one. Without a Text column firstText_ stays past the
    // declared columns, so that cell() leaves those where they are.
    firstText_ = declared_.size();
    for (std::size_t i = declared_.size(); i-- > 0;)
        if (declared_[i].kind == SheetColumn::Kind::Text) {
            firstText_ = i;
            if (lastText_ == 0) lastText_ = i;
        }
}

// Must run before the rows are checked: columns_ is the width they are held to, and the headers
// after the declared columns become the months. A header no longer than the declared columns has
// no months.
void SheetRowCheck::setHeader(const std::vector<std::string_view>& cells) {
    columns_ = cells.size();
    months_ = columns_ > declared_.size() ? columns_ - declared_.size() : 0;
    monthHeaders_.assign(cells.end() - static_cast<std::ptrdiff_t>(months_), cells.end());
}

// The columns after the declared ones hold a month's count of days, hence Count.
SheetColumn::Kind SheetRowCheck::kind(std::size_t column) const {
    return column < declared_.size() ? declared_[column].kind : SheetColumn::Kind::Count;
}

// The row's cell of a column (the months after the declared columns), or
// NONE when the row's tabs leave it unknown.
std::size_t SheetRowCheck::cell(std::size_t column) const {
    // A tab inside a text splits it and pushes the later cells right by shift_. Columns before the
    // first text are untouched and those after the last text move by the full shift, but between
    // them it is unknown which text held the tab. With texts from column 3 to 6 and a shift of 1,
    // column 2 is cell 2, column 7 is cell 8, and 3 to 6 have no known cell.
    if (shift_ == 0 || column < firstText_) return column;
    if (column > lastText_) return column + shift_;
    return NONE;
}

std::string SheetRowCheck::headerOf(std::size_t column) const {
    return column < declared_.size() ? std::string(declared_[column].header)
                                     : toUtf8(monthHeaders_[column - declared_.size()]);
}

// The value of a column whose cell was read and is of its kind.
const std::optional<CellValue>& SheetRowCheck::value(std::size_t column) const {
    // The result is a reference, so the empty answer needs an object that outlives the call. It
    // serves for indexes outside the row, such as NONE.
    static const std::optional<CellValue> unknown;
    return column < values_.size() ? values_[column] : unknown;
}

std::string_view SheetRowCheck::cellText(std::size_t column) const {
    // Call it only after value(column) has been found set: that proves the cell exists, and
    // nothing is checked here.
    return (*cells_)[cell(column)];
}

std::int64_t SheetRowCheck::columnOf(std::string_view text) const {
    // The place is a difference of pointers, so text must be a view into the current line's text
    // and not a copy. It counts bytes from 1.
    return static_cast<std::int64_t>(text.data() - line_->text.data()) + 1;
}

void SheetRowCheck::check(const Line& line, const std::vector<std::string_view>& cells,
                          std::size_t row, const TrainSummary* train,
                          std::span<const std::uint16_t> monthCounts, bool undefinedBytes,
                          const SheetSources& sources, const Report& report) {
    // These pointers spare the helpers long parameter lists. They refer to the caller's objects
    // and are set anew for each row, so the helpers may be used only from within this call.
    line_ = &line;
    cells_ = &cells;
    // A row with too few cells gets 0 here, as the subtraction would wrap; checkRow reports it by
    // its cell count.
    shift_ = cells.size() > columns_ ? cells.size() - columns_ : 0;
    train_ = train;
    sources_ = &sources;
    checkRow(row, monthCounts, undefinedBytes);
    // The row's findings in the order of their columns, as a reader goes.
    std::stable_sort(notes_.begin(), notes_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [column, message] : notes_) report(column, message);
    notes_.clear();
}

void SheetRowCheck::note(std::int64_t column, std::string message) {
    notes_.emplace_back(column, std::move(message));
}

void SheetRowCheck::checkRow(std::size_t row, std::span<const std::uint16_t> monthCounts,
                             bool undefinedBytes) {
    const Line& line = *line_;
    const std::vector<std::string_view>& cells = *cells_;
    const TrainSummary* train = train_;
    const SheetSources& sources = *sources_;
    // Both lists are reset, so that a cell this row lacks does not keep what the previous row had
    // there.
    values_.assign(all(), std::nullopt);
    undefined_.assign(all(), false);
    bool tailFits = true;
    for (std::size_t c = 0; c < all(); ++c) {
        const std::size_t at = cell(c);
        if (at >= cells.size()) continue;
        values_[c] = readCell(kind(c), cells[at], scratch_);
        // Shifted cells are believed only if the columns after the last text all read as their
        // kinds. If one does not, the extra tabs are not explained by texts, and the row is
        // reported for its number of columns.
        tailFits = tailFits && (c <= lastText_ || values_[c]);
        // A byte the code page leaves undefined is its own finding.
        undefined_[c] = undefinedBytes && findUndefined1252(cells[at]) != std::string_view::npos;
    }
    // With the cells out of place, comparing them one by one would give a string of false
    // findings. One finding just past the end of the line stands for the row.
    if (cells.size() < columns_ || (shift_ > 0 && !tailFits)) {
        note(static_cast<std::int64_t>(line.text.size()) + 1,
             number(static_cast<std::int64_t>(cells.size())) + " colonne invece delle " +
                 number(static_cast<std::int64_t>(columns_)) + " dell'intestazione");
        return;
    }
    for (std::size_t c = 0; c < all(); ++c) {
        const std::size_t at = cell(c);
        if (at < cells.size() && !values_[c] && !undefined_[c])
            note(columnOf(cells[at]), headerOf(c) + ": " + cellExpectation(kind(c)) + ", trovato " +
                                          inQuotes(cells[at]));
    }
    // Without a file of headers there is no train to hold the row against, and the check ends with
    // the kinds.
    if (sources.headers.empty()) return;
    if (train == nullptr) {
        note(1, "riga in più: " + std::string(sources.headers) + " ha " +
                    number(static_cast<std::int64_t>(sources.trains)) + " record");
        return;
    }
    // The train is the one at the row's own position. When NRO names another, the remaining cells
    // would be compared with the wrong train, so this is the row's last finding. An NRO that could
    // not be read does not stop the comparison.
    if (value(nro_) && value(nro_)->number != train->sequence) {
        note(1, "NRO " + inQuotes(cellText(nro_)) + " invece di " + number(train->sequence) +
                    ", il treno del record " + number(static_cast<std::int64_t>(row) + 1) + " di " +
                    std::string(sources.headers));
        return;
    }
    if (train->described) checkAgainstHeader();
    if (!sources.transits.empty() && train->timed) checkAgainstTransits();
    const auto& days = value(days_);
    // PERIODO and the months come from the same days as GIORNI, so once the count differs they are
    // not compared.
    if (!sources.periods.empty() && days && days->number != train->days) {
        note(columnOf(cellText(days_)),
             "GIORNI " + inQuotes(cellText(days_)) + ", ma " + std::string(sources.periods) +
                 " ha " + number(train->days) + " giorni del treno " + number(train->sequence));
        return;
    }
    if (!sources.periods.empty() && sources.periodsWhole && train->daysClean)
        checkAgainstRunningDays(monthCounts);
}

// A cell unlike what the train's records in source make of it.
void SheetRowCheck::unlike(std::size_t column, std::string_view expected, std::string_view source) {
    // A cell without a value is either unknown or already reported for its kind. expected is often
    // a view of scratch_, so this method must not write to scratch_.
    if (!value(column) || cellText(column) == expected) return;
    const auto shown = [](std::string_view t) {
        return t.empty() ? std::string("(vuota)") : inQuotes(t);
    };
    note(columnOf(cellText(column)), headerOf(column) + " " + shown(cellText(column)) +
                                         " invece di " + shown(expected) + " del treno " +
                                         number(train_->sequence) + " in " + std::string(source));
}

void SheetRowCheck::checkAgainstHeader() {
    const TrainSummary& train = *train_;
    const std::string_view headers = sources_->headers;
    // expected is another name for scratch_, shared by the steps below: each text must be used up
    // before the next one is built.
    std::string& expected = scratch_;
    // TRENO1, TRENO2 and the first of TRENO3: the train number and its first
    // two new numbers, which LV_HDORA.TXT leaves out when both are below 0.
    const std::array numberColumns{number_, firstNew_, laterNew_};
    for (std::size_t i = 0; i < numberColumns.size(); ++i) {
        const auto& cell = value(numberColumns[i]);
        if (!cell) continue;
        if (i < train.numberCount) {
            if (!cell->empty && cell->number == train.numbers[i]) continue;
            // TRENO3's later numbers are in no other file: kept as they are.
            const std::string_view text = cellText(numberColumns[i]);
            expected = number(train.numbers[i]);
            // With "12/15" in the sheet and 14 in the header, the text expected is "14/15".
            // Without a slash the min makes the tail empty.
            if (i == 2) expected += text.substr(std::min(text.size(), text.find('/')));
            unlike(numberColumns[i], expected, headers);
        } else if (!cell->empty && cell->number >= 0) {
            unlike(numberColumns[i], "", headers);
        }
    }
    if (const auto& contract = value(contract_);
        contract && (contract->number == 1) != train.contracted)
        unlike(contract_, train.contracted ? SUMMARY_CONTRACTED : SUMMARY_NOT_CONTRACTED, headers);
    if (value(category_)) {
        // The train keeps a hash of its category and not the text, so the cell is first cut or
        // filled with blanks to the field's width: "IC" at width 4 becomes "IC  ". For the same
        // reason the message cannot quote the text expected.
        expected = cellText(category_).substr(0, train.categoryWidth);
        expected.resize(train.categoryWidth, ' ');
        if (textHash(expected) != train.category)
            note(columnOf(cellText(category_)), "CLASSIFICA " + inQuotes(cellText(category_)) +
                                                    " diversa dalla categoria del treno " +
                                                    number(train.sequence) + " in " +
                                                    std::string(headers));
    }
    if (value(relation_) && !relationOf(cellText(relation_)))
        note(columnOf(cellText(relation_)),
             "RELAZIONE " + inQuotes(cellText(relation_)) + " diversa dalle stazioni del treno " +
                 number(train.sequence) + " in " + std::string(headers));
    // This and the next lambda return the shared buffer, so two results cannot be held at once.
    const auto kilometres = [&](std::int64_t metres) -> const std::string& {
        expected.clear();
        appendKilometres(expected, static_cast<double>(metres));
        return expected;
    };
    const auto duration = [&](std::int64_t minutes) -> const std::string& {
        expected.clear();
        appendDuration(expected, static_cast<int>(minutes));
        return expected;
    };
    unlike(km_, kilometres(train.metres), headers);
    unlike(duration_, duration(train.minutes), headers);
    // A train without a contract has these cells empty and its contract kilometres at "0"; the
    // steps after the return are for contracted trains.
    if (!train.contracted) {
        for (std::size_t c :
             {from_, to_, contractDeparture_, contractArrival_, contractDuration_, totalDuration_})
            unlike(c, "", headers);
        for (std::size_t c : {contractKm_, totalKm_}) unlike(c, SUMMARY_NO_KILOMETRES, headers);
        return;
    }
    unlike(contractKm_, kilometres(train.contractMetres), headers);
    unlike(contractDuration_, duration(train.contractMinutes), headers);
    // Only the presence of the two times is checked here, not their values.
    for (std::size_t c : {contractDeparture_, contractArrival_})
        if (value(c) && value(c)->empty)
            note(columnOf(cellText(c)), headerOf(c) + " (vuota), ma il treno " +
                                            number(train.sequence) + " ha il contratto in " +
                                            std::string(headers));
    // The totals over the train's days, when GIORNI counts them: a wrong
    // GIORNI is its own finding.
    const auto& days = value(days_);
    if (days && (sources_->periods.empty() || days->number == train.days)) {
        // 12345 metres over 20 days are 246900, written "246,900".
        unlike(totalKm_, kilometres(train.contractMetres * days->number), headers);
        unlike(
            totalDuration_,
            duration(totalMinutes(static_cast<std::int32_t>(train.contractMinutes), days->number)),
            headers);
    }
}

// Whether a relation is the header's stations, one way or the other: the
// sheet writes a pair as the first train of either direction named it.
bool SheetRowCheck::relationOf(std::string_view relation) {
    // The stations are known by their hash, so a reversed pair is found by building it and hashing
    // again.
    if (textHash(trailingBlanksOff(relation)) == train_->stations) return true;
    constexpr std::string_view BETWEEN = " / ";
    // A station's name may itself hold " / ", so each separator is tried as the middle: "A / B /
    // C" is tried as "B / C / A" and as "C / A / B". relation must not be a view of scratch_,
    // which is rewritten on each turn.
    for (std::size_t at = relation.find(BETWEEN); at != std::string_view::npos;
         at = relation.find(BETWEEN, at + 1)) {
        scratch_.assign(relation.substr(at + BETWEEN.size()));
        scratch_ += BETWEEN;
        scratch_ += relation.substr(0, at);
        if (textHash(trailingBlanksOff(scratch_)) == train_->stations) return true;
    }
    return false;
}

// ORARIO_P and ORARIO_A: the first transit's departure and the last's
// arrival, where the transits' file writes them; empty without transits.
void SheetRowCheck::checkAgainstTransits() {
    for (const auto& [c, minute] :
         {std::pair{departure_, train_->departure}, std::pair{arrival_, train_->arrival}}) {
        scratch_.clear();
        if (!train_->hasTransits) {
            // NO_MINUTE, by contrast, means that the train has transits but no time to compare,
            // and the cell is left alone.
            unlike(c, "", sources_->transits);
        } else if (minute != NO_MINUTE) {
            appendTimeOfDay(scratch_, minute);
            unlike(c, scratch_, sources_->transits);
        }
    }
}

// PERIODO and the month counts.
void SheetRowCheck::checkAgainstRunningDays(std::span<const std::uint16_t> monthCounts) {
    scratch_.clear();
    // A first day after the last marks a train without running days, for which the writer's two
    // placeholder days are written.
    if (train_->firstDay > train_->lastDay)
        appendDaySpan(scratch_, NO_EARLIEST_DAY, NO_LATEST_DAY);
    else
        appendDaySpan(scratch_, dayOfNumber(train_->firstDay), dayOfNumber(train_->lastDay));
    unlike(span_, scratch_, sources_->periods);
    // Counts are matched to month columns by position, so with a different number of months they
    // would be set against the wrong ones.
    if (monthCounts.size() != months_) return;
    for (std::size_t m = 0; m < monthCounts.size(); ++m) {
        const std::size_t column = declared_.size() + m;
        if (value(column) && value(column)->number != monthCounts[m])
            unlike(column, number(monthCounts[m]), sources_->periods);
    }
}

}  // namespace sarvello
