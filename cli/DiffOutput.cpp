// The comparison of two communications told on the terminal and as JSON.

#include "cli/DiffOutput.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/TerminalText.h"
#include "platform/Text1252.h"

namespace sarvello::cli {
namespace {

using Json = nlohmann::ordered_json;

// A path that is not UTF-8 is still written, its bad bytes replaced.
std::string dumped(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A text of the files, for the terminal.
std::string shown(std::string_view cp1252) {
    // The order matters: the conversion to UTF-8 comes first, since visibleOnTerminal is given
    // UTF-8 text elsewhere in the program too.
    return visibleOnTerminal(toUtf8(cp1252), LineBreaks::Shown);
}

// A period text of LV_PROTO.TXT (YYYYMMDD) as YYYY-MM-DD; any other text as it is.
std::string isoPeriodDay(const std::string& text) {
    // Only the shape is tested, eight characters that are all digits: "20250309" becomes
    // "2025-03-09", while an empty text or "2025-3-9" goes back unsplit.
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return toUtf8(text);
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

// The station's name when there is one, otherwise the text that identifies it, so that a change
// never reads "arrivo a" with nothing after it.
std::string stationOf(const TrainChange& change) {
    return shown(change.stationName.empty() ? change.station : change.stationName);
}

// An empty side means there was no value and is shown as a dash: an empty before with "08:15"
// after gives "— → 08:15".
std::string beforeAfter(const TrainChange& change) {
    const auto value = [](const std::string& v) { return v.empty() ? std::string("—") : shown(v); };
    return value(change.before) + " → " + value(change.after);
}

// One change in a few words: "partenza da Castelnuovo 08:10 → 08:15".
std::string changeText(const TrainChange& change) {
    // The wording hangs on the exact text of what, which the comparison sets: a word renamed there
    // without a change here still prints, but through the general form of the last line.
    const std::string& what = change.what;
    const std::string at = stationOf(change);
    if (what == "arrivo") return "arrivo a " + at + " " + beforeAfter(change);
    if (what == "partenza") return "partenza da " + at + " " + beforeAfter(change);
    if (what == "aggiunta") return "fermata aggiunta a " + at;
    if (what == "tolta") return "fermata tolta a " + at;
    if (what == "tipo") return "tipo di fermata a " + at + " " + beforeAfter(change);
    // Uses the station's own text and not stationOf, because the name is the very thing that
    // changed and both names follow in beforeAfter.
    if (what == "nome")
        return "nome della stazione " + shown(change.station) + " " + beforeAfter(change);
    if (what == "capoluogo") return "capoluogo a " + at + " " + beforeAfter(change);
    if (what == "tratta") return "tratta in contratto a " + at + " " + beforeAfter(change);
    if (what == "numero in arrivo") return "numero in arrivo a " + at + " " + beforeAfter(change);
    if (what == "numero in partenza")
        return "numero in partenza da " + at + " " + beforeAfter(change);
    if (what == "metri" && !change.station.empty())
        return "metri a " + at + " " + beforeAfter(change);
    // Whatever has no wording of its own ends here, "metri" without a station included: "metri
    // 1200 → 1300".
    return what + " " + beforeAfter(change);
}

// Builds for example "giorni 5 in più (2025-03-01, 2025-03-02, …), 1 in meno (2025-04-06)". The
// figures are the full counts, while the dates in brackets are just those kept in firstAdded and
// firstRemoved.
std::string daysText(const DayChanges& days) {
    const auto listed = [](const std::vector<std::int64_t>& list, std::int64_t count) {
        std::string text;
        for (std::int64_t day : list) text += (text.empty() ? "" : ", ") + isoDay(day);
        // The list may hold fewer days than were counted; the ellipsis tells the reader that the
        // dates shown are not all of them.
        if (count > static_cast<std::int64_t>(list.size())) text += ", …";
        return text;
    };
    std::string text = "giorni";
    if (days.added > 0)
        text += " " + std::to_string(days.added) + " in più (" +
                listed(days.firstAdded, days.added) + ")";
    // The comma is needed only when the added days were written before; with removed days alone
    // the text reads "giorni 1 in meno (...)".
    if (days.removed > 0)
        text += std::string(days.added > 0 ? "," : "") + " " + std::to_string(days.removed) +
                " in meno (" + listed(days.firstRemoved, days.removed) + ")";
    return text;
}

std::string trainHead(const TrainDifference& train) {
    return "treno " + shown(train.number) + " " + shown(train.relation);
}

// The line of a changed train under one kind: its changes of that kind.
std::string changedLine(const TrainDifference& train, ChangeKind kind) {
    // Days are kept as counts in train.days and not as entries to be worded by changeText, so they
    // are handled before the loop over train.changes.
    if (kind == ChangeKind::Days) return trainHead(train) + ": " + daysText(train.days);
    constexpr std::size_t SHOWN = 3;
    std::string text;
    std::size_t count = 0;
    for (const TrainChange& change : train.changes) {
        if (change.kind != kind) continue;
        // count goes up for each change of the kind, written or not, so that the rest can be told
        // afterwards: with 5 changes the first 3 are written and "; e altri 2" closes the line.
        if (count++ < SHOWN) text += (text.empty() ? "" : "; ") + changeText(change);
    }
    if (count > SHOWN) text += "; e altri " + std::to_string(count - SHOWN);
    return trainHead(train) + ": " + text;
}

// A section of the listing: its title and whether a train belongs to it.
struct Section {
    // The title and the key are pointers, not copies, so the texts they point to must outlive the
    // list of sections.
    const char* title;
    const char* key;  // in the JSON's counts
    TrainStatus status;
    // Empty for new and removed trains, which are sorted by status alone.
    std::optional<ChangeKind> kind;
};

// The order made here is the order of the counts on the terminal, of the listing and of "conteggi"
// in the JSON. A kind added to CHANGE_KINDS gets its section in all three without further work;
// its name serves as both title and key.
std::vector<Section> sections() {
    std::vector<Section> list = {
        {"treni nuovi", "nuovi", TrainStatus::New, std::nullopt},
        {"treni soppressi", "soppressi", TrainStatus::Removed, std::nullopt}};
    for (ChangeKind kind : CHANGE_KINDS)
        list.push_back({changeKindName(kind), changeKindName(kind), TrainStatus::Changed, kind});
    return list;
}

// A changed train belongs to one section for each of its kinds, so the counts of the sections can
// add up to more than the number of trains: one train with both its days and its times changed
// counts twice.
bool inSection(const TrainDifference& train, const Section& section) {
    return train.status == section.status && (!section.kind || train.has(*section.kind));
}

void printSide(const char* label, const CommunicationSide& side, std::FILE* out) {
    std::fprintf(out, "%s %s: periodo dal %s al %s, %lld treni\n", label,
                 visibleOnTerminal(side.folder.string(), LineBreaks::Shown).c_str(),
                 shown(isoPeriodDay(side.periodStart)).c_str(),
                 shown(isoPeriodDay(side.periodEnd)).c_str(), static_cast<long long>(side.trains));
}

// "periodo" becomes an array of two texts, first day and last day, because a braced list of plain
// strings is not read as a name and value pair.
Json sideJson(const CommunicationSide& side) {
    return {{"cartella", side.folder.string()},
            {"periodo", {isoPeriodDay(side.periodStart), isoPeriodDay(side.periodEnd)}},
            {"treni", side.trains}};
}

const char* statusName(TrainStatus status) {
    switch (status) {
        case TrainStatus::New:
            return "nuovo";
        case TrainStatus::Removed:
            return "soppresso";
        case TrainStatus::Changed:
            break;
    }
    return "cambiato";
}

// One train of the "treni" array. New and removed trains carry just their identity, status and
// sequence; "cambiamenti" and "dettagli" exist for changed trains alone, so a reader of the JSON
// must not expect them elsewhere.
Json trainJson(const TrainDifference& train) {
    Json json = {{"numero", toUtf8(train.number)},
                 {"origine", toUtf8(train.origin)},
                 {"destinazione", toUtf8(train.destination)},
                 {"relazione", toUtf8(train.relation)},
                 {"stato", statusName(train.status)}};
    // A negative sequence stands for a train absent from that side, and its member is then left
    // out instead of written as -1.
    if (train.oldSequence >= 0) json["sequenzaVecchia"] = train.oldSequence;
    if (train.newSequence >= 0) json["sequenzaNuova"] = train.newSequence;
    if (train.status != TrainStatus::Changed) return json;
    Json kinds = Json::array();
    for (ChangeKind kind : train.kinds) kinds.push_back(changeKindName(kind));
    json["cambiamenti"] = kinds;
    Json details = Json::array();
    for (const TrainChange& change : train.changes) {
        Json detail = {{"tipo", changeKindName(change.kind)}, {"cosa", change.what}};
        if (!change.station.empty()) {
            detail["stazione"] = toUtf8(change.station);
            detail["nomeStazione"] = toUtf8(change.stationName);
        }
        // An empty value is written as null, so that a reader can tell a missing value from a
        // text; the terminal shows a dash in the same case.
        detail["prima"] = change.before.empty() ? Json(nullptr) : Json(toUtf8(change.before));
        detail["dopo"] = change.after.empty() ? Json(nullptr) : Json(toUtf8(change.after));
        details.push_back(std::move(detail));
    }
    // The change of days is added last and has a shape of its own: full counts and the first
    // dates, with no "cosa", "prima" or "dopo".
    if (train.has(ChangeKind::Days)) {
        const auto dates = [](const std::vector<std::int64_t>& days) {
            Json list = Json::array();
            for (std::int64_t day : days) list.push_back(isoDay(day));
            return list;
        };
        details.push_back({{"tipo", "giorni"},
                           {"aggiunti", train.days.added},
                           {"tolti", train.days.removed},
                           {"primiAggiunti", dates(train.days.firstAdded)},
                           {"primiTolti", dates(train.days.firstRemoved)}});
    }
    json["dettagli"] = std::move(details);
    return json;
}

}  // namespace

// Goes through the calendar of std::chrono, leap years included: 0 gives 1970-01-01, 19782 gives
// 2024-02-29 and 19783 gives 2024-03-01.
std::string isoDay(std::int64_t day) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

void printDifference(const CommunicationDifference& difference, const DiffPrinting& printing,
                     std::FILE* out) {
    printSide("vecchia", difference.before, out);
    printSide("nuova", difference.after, out);
    if (difference.periodsDiffer) {
        // sharedLast is read on the strength of sharedFirst alone, so the two must be set together
        // or not at all.
        if (difference.sharedFirst)
            std::fprintf(out, "i periodi sono diversi: giorni confrontati dal %s al %s\n",
                         isoDay(*difference.sharedFirst).c_str(),
                         isoDay(*difference.sharedLast).c_str());
        else
            std::fputs(
                "i periodi sono diversi e non hanno giorni in comune: giorni non confrontati\n",
                out);
    }
    const std::vector<Section> list = sections();
    std::fputc('\n', out);
    // The counts come out for every section, zeros included, and even when quiet is set; just the
    // listing below depends on quiet.
    for (const Section& section : list) {
        std::size_t count = 0;
        // inSection's bool adds 1 or 0.
        for (const TrainDifference& train : difference.trains) count += inSection(train, section);
        std::fprintf(out, "%s: %zu\n", section.title, count);
    }
    if (!printing.quiet) {
        for (const Section& section : list) {
            std::size_t count = 0;
            for (const TrainDifference& train : difference.trains) {
                if (!inSection(train, section)) continue;
                // The title waits for the first train found, so a section without trains leaves no
                // heading behind.
                if (count++ == 0) std::fprintf(out, "\n%s:\n", section.title);
                // Trains past the limit are still counted, for the closing line: with 25 trains,
                // 20 are listed and the last line says "e altri 5".
                if (!printing.all && count > LISTED_TRAINS) continue;
                const std::string line =
                    section.kind ? changedLine(train, *section.kind) : trainHead(train);
                std::fprintf(out, "  %s\n", line.c_str());
            }
            if (!printing.all && count > LISTED_TRAINS)
                std::fprintf(out, "  … e altri %zu (--all per vederli tutti)\n",
                             count - LISTED_TRAINS);
        }
    }
    std::fputs(difference.same() ? "\nLe due comunicazioni sono uguali treno per treno.\n"
                                 : "\nLe due comunicazioni sono diverse.\n",
               out);
}

// The head is built whole, since it is small, then cut open at its end so that the trains can be
// written after it as the last member. The pieces form valid JSON only when joined in the order
// they are handed over.
void writeDifferenceJson(const CommunicationDifference& difference,
                         const std::function<void(std::string_view)>& write) {
    Json head = {{"vecchia", sideJson(difference.before)}, {"nuova", sideJson(difference.after)}};
    // The member is present just when the periods differ: an array of the first and last shared
    // day, or null when no day is shared.
    if (difference.periodsDiffer)
        head["giorniConfrontati"] = difference.sharedFirst ? Json{isoDay(*difference.sharedFirst),
                                                                  isoDay(*difference.sharedLast)}
                                                           : Json(nullptr);
    head["uguali"] = difference.same();
    Json counts = Json::object();
    for (const Section& section : sections()) {
        std::size_t count = 0;
        for (const TrainDifference& train : difference.trains) count += inSection(train, section);
        counts[section.key] = count;
    }
    head["conteggi"] = counts;
    std::string text = dumped(head, 2);
    // The head's text ends with a line break and "}". Both go, so that the comma written next
    // follows the last member directly.
    text.pop_back();  // the closing brace: the trains follow
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    write(text);
    write(",\n  \"treni\": [");
    bool first = true;
    for (const TrainDifference& train : difference.trains) {
        write(first ? "\n    " : ",\n    ");
        first = false;
        // Each train takes one line, so two reports can be compared line by line with ordinary
        // tools.
        write(dumped(trainJson(train), -1));
    }
    // With no trains the bracket closes at once, giving "treni": []; otherwise it goes on a line
    // of its own.
    write(first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace sarvello::cli
