// A sheet cell read by its kind: the value is parsed from the text, written
// again by the writer's own formatting and compared with the text, so that
// only what the writer can write is accepted ("6:42" but not "06:42" nor
// "ab:cd", "-7" nowhere a count stands).

#include "check/SheetCheck.h"

#include "check/FastRecordCheck.h"
#include "writers/RecordLayouts.h"
#include "writers/SummarySheet.h"

namespace sarvello {

namespace {

using Kind = SheetColumn::Kind;

// The most digits read as a number: any value the writer writes has fewer.
constexpr std::size_t MOST_DIGITS = 15;

// The bound keeps the callers' arithmetic inside 64 bits: fifteen nines multiplied by 1000 in
// kilometresValue stay below 10^18. A longer text is refused before it is parsed.
std::optional<std::int64_t> digitsValue(std::string_view digits) {
    if (digits.size() > MOST_DIGITS) return std::nullopt;
    return fast_check::number(digits);
}

// "%ld": digits without a leading zero (but 0 itself), a minus sign first
// when negative and allowed.
std::optional<std::int64_t> numberValue(std::string_view text, bool negativeAllowed) {
    const bool negative = negativeAllowed && !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // A plain "%ld" has no zero fill, so "07" is refused and "0" alone passes. Callers whose
    // format does zero-fill a part read that part with digitsValue.
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    const auto n = digitsValue(digits);
    // "-0" is refused because an integer zero is written without a sign.
    if (!n || (negative && *n == 0)) return std::nullopt;
    return negative ? -*n : *n;
}

// Takes a list such as "12/-3/5": the pieces between slashes must each pass numberValue, and the
// first, here 12, is handed back. One bad piece refuses the whole cell.
std::optional<std::int64_t> numbersValue(std::string_view text) {
    std::optional<std::int64_t> first;
    for (std::size_t start = 0;;) {
        const std::size_t slash = text.find('/', start);
        // On the last piece slash is npos, and slash - start is then a huge count that substr cuts
        // to the end of the text.
        const auto n = numberValue(text.substr(start, slash - start), true);
        if (!n) return std::nullopt;
        if (!first) first = n;
        if (slash == std::string_view::npos) return first;
        start = slash + 1;
    }
}

// A value is of the kind when writing it again gives the same text.
template <typename Write>
std::optional<std::int64_t> ifWrittenAs(std::string_view text, std::int64_t value,
                                        std::string& scratch, Write write) {
    // text must not be a view into scratch, which is overwritten before the two are compared. The
    // parsers may read loosely, since a spelling the writer would not use fails here.
    scratch.clear();
    write(scratch, value);
    if (scratch != text) return std::nullopt;
    return value;
}

// "%d:%02d" of a minute of the day: hours and minutes each take the sign
// of a minute before the train's day began ("0:-5", "-1:-5", "-5:00").
std::optional<std::int64_t> timeOfDayValue(std::string_view text, std::string& scratch) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hours = numberValue(text.substr(0, colon), true);
    const auto minutes = numberValue(text.substr(colon + 1), true);
    // "%02d" zero-fills minutes that numberValue takes without the zero.
    const std::string_view minuteText = text.substr(colon + 1);
    // "6:05" needs this second reading: numberValue refuses "05", digitsValue makes it 5, and the
    // minute is 365. "6:5" also comes to 365, but is written again as "6:05" and so refused.
    const auto filled = minuteText.size() == 2 ? digitsValue(minuteText) : std::nullopt;
    const auto m = minutes ? minutes : filled;
    if (!hours || !m) return std::nullopt;
    // Both sides carry their own sign: "-1:-5" is -60 - 5 = -65. A mixed "6:-5" comes to 355,
    // which is written "5:55", and fails the comparison.
    const std::int64_t minute = *hours * 60 + *m;
    if (minute <= -24 * 60 || minute >= 24 * 60) return std::nullopt;
    return ifWrittenAs(text, minute, scratch, [](std::string& to, std::int64_t v) {
        appendTimeOfDay(to, static_cast<int>(v));
    });
}

// "45m", "-5m", or above an hour "1h 15m".
std::optional<std::int64_t> durationValue(std::string_view text, std::string& scratch) {
    // The final 'm' also guards the length taken below: with "h " found at h and an 'm' last, the
    // text has at least h + 3 characters, so text.size() - h - 3 cannot wrap below zero.
    if (text.empty() || text.back() != 'm') return std::nullopt;
    const std::size_t h = text.find("h ");
    std::optional<std::int64_t> minutes;
    if (h == std::string_view::npos) {
        minutes = numberValue(text.substr(0, text.size() - 1), true);
    } else {
        const auto hours = numberValue(text.substr(0, h), false);
        // In "1h 15m" h is 1, and the piece is the 2 characters from place 3, "15", which gives 75
        // minutes.
        const auto rest = digitsValue(text.substr(h + 2, text.size() - h - 3));
        if (hours && rest) minutes = *hours * 60 + *rest;
    }
    // The writer's function is handed an int, so a value outside 32 bits must be refused before
    // the cast.
    if (!minutes || *minutes < INT32_MIN || *minutes > INT32_MAX) return std::nullopt;
    return ifWrittenAs(text, *minutes, scratch, [](std::string& to, std::int64_t v) {
        appendDuration(to, static_cast<int>(v));
    });
}

// "%1.3lf" of kilometres with a decimal comma; "0" for none.
std::optional<std::int64_t> kilometresValue(std::string_view text, std::string& scratch) {
    if (text == SUMMARY_NO_KILOMETRES) return 0;
    const std::size_t comma = text.find(',');
    // The comma and three decimals make 4 characters: in "12,345" the comma is at 2, and 6 - 2 is
    // 4. The cell is then 12 * 1000 + 345 = 12345 metres.
    if (comma == std::string_view::npos || text.size() - comma != 4) return std::nullopt;
    // The sign is kept apart from the digits because the whole part of "-0,500" is 0 and could not
    // carry it.
    const bool negative = text[0] == '-';
    const std::size_t digitsFrom = negative ? 1 : 0;
    const auto whole = numberValue(text.substr(digitsFrom, comma - digitsFrom), false);
    const auto thousandths = digitsValue(text.substr(comma + 1));
    if (!whole || !thousandths) return std::nullopt;
    const std::int64_t metres = *whole * 1000 + *thousandths;
    return ifWrittenAs(
        text, negative ? -metres : metres, scratch,
        [](std::string& to, std::int64_t v) { appendKilometres(to, static_cast<double>(v)); });
}

// "%02d/%02d/%04d", once or twice joined by " - ".
bool isDaySpan(std::string_view text, std::string& scratch) {
    const auto day = [](std::string_view t) -> std::optional<RunningDay> {
        if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
        const auto d = digitsValue(t.substr(0, 2));
        const auto m = digitsValue(t.substr(3, 2));
        const auto y = digitsValue(t.substr(6, 4));
        if (!d || !m || !y) return std::nullopt;
        return RunningDay{static_cast<std::int32_t>(*d), static_cast<std::int32_t>(*m),
                          static_cast<std::int32_t>(*y)};
    };
    // Two days take 10 + 3 + 10 characters, so the second starts at 13. The three between are left
    // to the comparison below. The min keeps substr from throwing on a shorter text, whose second
    // day is then empty and refused.
    const auto earliest = day(text.substr(0, 10));
    const auto latest =
        text.size() == 10 ? earliest : day(text.substr(std::min(text.size(), std::size_t{13})));
    if (!earliest || !latest) return false;
    scratch.clear();
    appendDaySpan(scratch, *earliest, *latest);
    return scratch == text;
}

}  // namespace

std::optional<CellValue> readCell(Kind kind, std::string_view text, std::string& scratch) {
    const auto value = [](std::optional<std::int64_t> n) -> std::optional<CellValue> {
        if (!n) return std::nullopt;
        return CellValue{false, *n};
    };
    // Empty cells are settled before the switch, so the parsers get at least one character. The
    // empty flag tells such a cell from a written 0.
    const bool emptyAllowed = kind == Kind::NumberOrNothing || kind == Kind::Numbers ||
                              kind == Kind::Text || kind == Kind::TimeOfDay ||
                              kind == Kind::Duration;
    if (text.empty()) {
        if (!emptyAllowed) return std::nullopt;
        return CellValue{true, 0};
    }
    switch (kind) {
        case Kind::Count:
            return value(numberValue(text, false));
        case Kind::Number:
        case Kind::NumberOrNothing:
            return value(numberValue(text, true));
        case Kind::Numbers:
            return value(numbersValue(text));
        case Kind::Text:
            return CellValue{false, 0};
        case Kind::Contract:
            if (text != SUMMARY_CONTRACTED && text != SUMMARY_NOT_CONTRACTED) return std::nullopt;
            return CellValue{false, text == SUMMARY_CONTRACTED ? 1 : 0};
        case Kind::TimeOfDay:
            return value(timeOfDayValue(text, scratch));
        case Kind::Kilometres:
            return value(kilometresValue(text, scratch));
        case Kind::Duration:
            return value(durationValue(text, scratch));
        case Kind::DaySpan:
            if (!isDaySpan(text, scratch)) return std::nullopt;
            return CellValue{false, 0};
    }
    return std::nullopt;
}

// The wording has to follow readCell's rules: a kind that may be empty says so, except Text, which
// readCell does not refuse.
std::string cellExpectation(Kind kind) {
    switch (kind) {
        case Kind::Count:
            return "atteso un numero di sole cifre";
        case Kind::Number:
            return "atteso un numero (cifre, un meno se negativo)";
        case Kind::NumberOrNothing:
            return "atteso un numero (cifre, un meno se negativo) o la cella vuota";
        case Kind::Numbers:
            return "attesi numeri separati da / o la cella vuota";
        case Kind::Text:
            return "atteso un testo";
        case Kind::Contract:
            return "atteso \"" + std::string(SUMMARY_CONTRACTED) + "\" o \"" +
                   std::string(SUMMARY_NOT_CONTRACTED) + "\"";
        case Kind::TimeOfDay:
            return "attesa un'ora H:MM o la cella vuota";
        case Kind::Kilometres:
            return "attesi chilometri con tre decimali (12,345) o 0";
        case Kind::Duration:
            return "attesa una durata (45m, 1h 15m) o la cella vuota";
        case Kind::DaySpan:
            return "atteso un giorno GG/MM/AAAA o due uniti da \" - \"";
    }
    return "atteso un testo";
}

}  // namespace sarvello
