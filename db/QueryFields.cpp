// Values the queries make from their rows' fields.

#include <cstdio>

#include "db/Queries.h"

namespace sarvello {

std::string periodText(const DateFields& d) {
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day);
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string validityText(const DateFields& d) {
    // Every row of three queries makes two of these: digits by hand for the
    // dates that can be split, the general format for the rest.
    if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 99 || d.day < 0 || d.day > 99)
        return validityText(d.year, d.month, d.day);
    std::string text = "0000/00/00";
    text[0] = static_cast<char>('0' + d.year / 1000);
    text[1] = static_cast<char>('0' + d.year / 100 % 10);
    text[2] = static_cast<char>('0' + d.year / 10 % 10);
    text[3] = static_cast<char>('0' + d.year % 10);
    text[5] = static_cast<char>('0' + d.month / 10);
    text[6] = static_cast<char>('0' + d.month % 10);
    text[8] = static_cast<char>('0' + d.day / 10);
    text[9] = static_cast<char>('0' + d.day % 10);
    return text;
}

RowNaming trainKeyNaming(std::string_view table,
                         std::initializer_list<std::pair<std::string_view, std::size_t>> more) {
    RowNaming naming{
        table,
        {{"Treno", 0}, {"ValidoDa", 1}, {"ValidoA", 2}, {"Origine", 3}, {"Destinazione", 4}}};
    naming.fields.insert(naming.fields.end(), more);
    return naming;
}

LeftOutRow trainlessRow(LeftOutReason reason, std::string_view table, const TrainKey& key,
                        std::optional<std::int32_t> progr) {
    LeftOutRow row{reason, table, trainKeyOf(key), {}, {}, {}};
    if (progr) row.key.push_back({"Progr", ReportValue::of(*progr)});
    return row;
}

namespace {

bool sameDate(const DateFields& a, const DateFields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

const TrainKey& RowTrainKey::of(const RowFields& row) {
    // Consecutive rows mostly name one train: its validity texts are made once.
    const DateFields& from = row.dateField(1);
    const DateFields& to = row.dateField(2);
    if (!made_ || !sameDate(from, madeFrom_)) from_ = validityText(from);
    if (!made_ || !sameDate(to, madeTo_)) to_ = validityText(to);
    made_ = true;
    madeFrom_ = from;
    madeTo_ = to;
    key_ = {row.longField(0), row.textField(3), row.textField(4), from_, to_};
    return key_;
}

}  // namespace sarvello
