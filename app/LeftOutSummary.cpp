/*
 * Turns the rows collected in a LeftOutReport into Italian lines in UTF-8. A fixed table indexed
 * by reason supplies the wording; the summary walks it in order, asks the report for the count and
 * rows of each reason, and formats a few rows as examples, or totals per category for the
 * passenger option. Trains dropped by that option must be noted in the report beforehand, since
 * the summary reads only what is already there.
 */
#include "app/LeftOutSummary.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/FaultPoint.h"
#include "platform/Text1252.h"

namespace sarvello {
namespace {

// Indexed by the numeric value of LeftOutReason, so the entries must stand in the enum's order: a
// swapped pair would put one reason's words on another's rows. One entry too few would still
// compile and leave empty texts at the end.
constexpr std::array<ReasonText, LEFT_OUT_REASONS> REASONS = {{
    {"treno-classifica-assente",
     "Treni esclusi perché la loro Classifica manca dalla tabella Classifica"},
    {"treno-circola-assente",
     "Treni esclusi perché il loro Circola manca dalla tabella VettoriCircola"},
    {"treno-stazione-assente",
     "Treni esclusi perché la stazione di origine o di destinazione manca dalla tabella Stazioni"},
    {"treno-moltiplicato",
     "Treni divisi in più record perché una tabella collegata ha più righe per il loro codice "
     "(contratto, cambi numero e transiti vanno a uno solo)"},
    {"treno-ripetuto",
     "Treni con la stessa chiave in più righe di Treni "
     "(contratto, cambi numero e transiti vanno a una sola)"},
    {"contratto-stazione-assente",
     "Parametri contrattuali esclusi perché StazioneDa o StazioneA manca dalla tabella Stazioni"},
    {"contratto-senza-treno",
     "Parametri contrattuali esclusi perché nessun treno ha la loro chiave"},
    {"cambio-numero-senza-treno", "Cambi numero esclusi perché nessun treno ha la loro chiave"},
    {"transito-stazione-assente",
     "Transiti esclusi perché la loro Stazione manca dalla tabella Stazioni"},
    {"transito-senza-treno", "Transiti esclusi perché nessun treno ha la loro chiave"},
    {"vettore-lunghezza-diversa",
     "Vettori di circolazione lunghi più o meno dei giorni del periodo"},
    {"testo-tagliato", "Testi più lunghi del loro campo, tagliati"},
    {"categoria-non-passeggeri",
     "Treni esclusi perché la loro categoria non è tra quelle con servizio Passeggeri"},
}};

constexpr std::size_t EXAMPLES = 3;
constexpr std::size_t SHOWN_TEXT = 40;  // bytes of a text shown in an example

// The cut is made on the Windows-1252 bytes, one per character, before the conversion, so it
// cannot split a UTF-8 sequence. A text of 40 bytes shows whole; one of 41 shows its first 40 and
// "...". Values of other kinds get no quotes.
std::string shown(const ReportValue& value) {
    if (value.kind != ReportValue::Kind::Text) return value.plain();
    if (value.text.size() <= SHOWN_TEXT) return "\"" + toUtf8(value.text) + "\"";
    return "\"" + toUtf8(value.text.substr(0, SHOWN_TEXT)) + "...\"";
}

// A validity date as it stands, without quotes.
std::string plain(const ReportValue& value) {
    return toUtf8(value.plain());
}

// A row as a line names it: a train by number and validity, any other row
// by its key; then the value at fault and the figures that explain it.
std::string example(const LeftOutRow& row) {
    std::string text;
    std::size_t next = 0;
    const auto& key = row.key;
    // The first three fields are read by position here: number, then the two validity dates. A key
    // with fewer than five fields is listed name by name in the loop below, like that of any other
    // row.
    if (key.size() >= 5 && key[0].first == "Treno") {
        text = "treno " + shown(key[0].second) + " (" + plain(key[1].second) + "-" +
               plain(key[2].second) + ")";
        next = 5;  // origin and destination are in the file, and in the detail
    }
    for (; next < key.size(); ++next) {
        if (!text.empty()) text += ", ";
        text += std::string(key[next].first) + " " + shown(key[next].second);
    }
    if (!row.column.empty()) text += ": " + std::string(row.column) + " " + shown(row.value);
    // The figures explain the value, or stand for it.
    const bool apart = !row.column.empty();
    // After a value the figures go in parentheses, as in: column "x" (a 1, b 2). Without a column
    // they follow the key directly, as in: key: a 1, b 2. From the second figure on, the separator
    // is a comma.
    const char* separator = apart ? " (" : ": ";
    for (const auto& [name, figure] : row.figures) {
        text += separator + std::string(name) + " " + std::to_string(figure);
        separator = ", ";
    }
    if (apart && !row.figures.empty()) text += ")";
    return text;
}

// The count of each category, in order of first appearance.
std::string perCategory(const LeftOutReport& report) {
    // A vector searched in sequence keeps the order of first appearance, which a map would lose.
    // Texts are compared byte for byte, so two spellings that differ in letter case are counted
    // apart.
    std::vector<std::pair<std::string, std::size_t>> counts;
    report.forEach(LeftOutReason::NonPassengerCategory, [&](const LeftOutRow& row) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == row.value.text; });
        if (it == counts.end())
            counts.emplace_back(row.value.text, 1);
        else
            ++it->second;
    });
    std::string text;
    for (const auto& [category, count] : counts) {
        if (!text.empty()) text += "; ";
        // Wrapped as a value again so that shown() quotes, converts and shortens it. The counting
        // used the full text, so two long categories alike in their first 40 bytes appear as two
        // entries.
        text += shown(ReportValue::of(category)) + " " + std::to_string(count);
    }
    return text;
}

}  // namespace

// The value is not range-checked: it must be below LEFT_OUT_REASONS.
const ReasonText& reasonText(LeftOutReason reason) {
    return REASONS[static_cast<std::size_t>(reason)];
}

void noteNonPassengerTrains(const Timetable& timetable, int nonPassengerMode,
                            LeftOutReport& report) {
    faultPoint("left-out-list");
    // Only mode 1 leaves these trains out of the files; in the other modes there is nothing to
    // note.
    if (nonPassengerMode != 1) return;
    const auto start = std::chrono::steady_clock::now();
    for (const TrainRecord& train : timetable.trains())
        if (timetable.isPassengerCategory(train.category) != 1)
            report.add({LeftOutReason::NonPassengerCategory, "Treni", trainKeyOf(train.key()),
                        "Classifica.Descrizione", ReportValue::of(train.category), {}});
    // Added to the time already there, not put in its place.
    report.searchTime += std::chrono::steady_clock::now() - start;
}

std::string rowCountText(const RowCountNotice& notice) {
    return "la tabella " + notice.table + " dichiara " + std::to_string(notice.declared) +
           " righe, ne sono state lette " + std::to_string(notice.read);
}

std::vector<std::string> leftOutSummary(const LeftOutReport& report) {
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < LEFT_OUT_REASONS; ++r) {
        const auto reason = static_cast<LeftOutReason>(r);
        const std::size_t rows = report.count(reason);
        if (rows == 0) continue;
        std::string line = std::string(REASONS[r].description) + ": " + std::to_string(rows);
        if (reason == LeftOutReason::NonPassengerCategory) {
            line += " (" + perCategory(report);
        } else {
            const char* separator = " (";
            // EXAMPLES limits the rows visited, while the count in the line covers them all. With
            // 5 rows the line ends in ": 5 (a; b; c; ...)"; with 3 it has no dots.
            report.forEach(
                reason,
                [&](const LeftOutRow& row) {
                    line += separator + example(row);
                    separator = "; ";
                },
                EXAMPLES);
            if (rows > EXAMPLES) line += "; ...";
        }
        // Closes the parenthesis that either branch above opened.
        lines.push_back(line + ")");
    }
    // Comes after the reasons, and appears even when no row was left out, so that an empty list is
    // not taken for a complete check.
    if (!report.checksNotRun.empty()) {
        std::string line = "Resoconto incompleto: non è stato possibile controllare ";
        for (std::size_t i = 0; i < report.checksNotRun.size(); ++i)
            line += (i ? ", " : "") + report.checksNotRun[i];
        lines.push_back(std::move(line));
    }
    for (const RowCountNotice& notice : report.rowCounts) lines.push_back(rowCountText(notice));
    return lines;
}

}  // namespace sarvello
