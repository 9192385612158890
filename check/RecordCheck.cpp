#include "check/RecordCheck.h"

#include <cstdint>
#include <cstring>

#include "check/FastRecordCheck.h"
#include "platform/Text1252.h"

namespace sarvello {

namespace {

using Kind = RecordField::Kind;

bool allDigits(std::string_view s) {
    return !s.empty() && fast_check::digits(s.data(), s.size());
}

int number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

// A time as HHMM writes it: 9999, or hours and minutes of a day, negative
// for a time before the train's day began (a negative database time).
bool isTime(std::string_view c, std::size_t width) {
    if (c == "9999") return true;
    const bool negative = !c.empty() && c[0] == '-';
    const std::string_view digits = negative ? c.substr(1) : c;
    if (!allDigits(digits) || digits.size() > 4) return false;
    if (c.size() > width && (!negative || digits[0] == '0')) return false;
    const int value = number(digits);
    return value % 100 < 60 && value / 100 < 24 && (!negative || value > 0);
}

// Whether the characters are what the writers put in the field: at its
// width, or longer for a value written whole. Texts take any bytes.
bool fits(const RecordField& f, std::string_view c) {
    const bool grown = c.size() > f.width;
    switch (f.kind) {
        case Kind::Digits:
            return allDigits(c) && (!grown || c[0] != '0');
        case Kind::SignedDigits: {
            const bool negative = c[0] == '-';
            const std::string_view digits = negative ? c.substr(1) : c;
            return allDigits(digits) && (!grown || digits[0] != '0');
        }
        case Kind::Time:
            return isTime(c, f.width);
        case Kind::Date:
            return !grown && dayOf(c).has_value();
        case Kind::Flag:
            return c == "0" || c == "1";
        case Kind::Fixed:
            return c == f.fixedText;
        case Kind::Text:
        case Kind::RightText:
            return true;
    }
    return false;
}

bool canGrow(Kind kind) {
    return kind != Kind::Date && kind != Kind::Flag && kind != Kind::Fixed;
}

std::string expectation(const RecordField& f) {
    const std::string width = std::to_string(f.width);
    switch (f.kind) {
        case Kind::Digits:
            return "atteso un numero di " + width + " cifre";
        case Kind::SignedDigits:
            return "atteso un numero di " + width + " caratteri (cifre, un meno se negativo)";
        case Kind::Time:
            return "attesa un'ora HHMM o 9999";
        case Kind::Date:
            return "attesa una data AAAAMMGG";
        case Kind::Flag:
            return "atteso 0 o 1";
        case Kind::Fixed:
            return "atteso " + inQuotes(f.fixedText);
        case Kind::Text:
        case Kind::RightText:
            break;
    }
    return "atteso un testo";
}

bool isText(Kind kind) {
    return kind == Kind::Text || kind == Kind::RightText;
}

// The code page leaves a byte undefined where its character is the C1
// control of the same value.
bool undefinedIn1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F && codePointOf1252(byte) == byte;
}

}  // namespace

std::string undefinedByte(char byte) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(byte);
    return std::string("byte 0x") + HEX[b >> 4] + HEX[b & 15] + " non definito in Windows-1252";
}

std::size_t findUndefined1252(std::string_view text) {
    // Eight bytes at a time: the undefined bytes all have the high bit, which
    // most texts never set.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) == 0) continue;
        for (std::size_t j = i; j < i + 8; ++j)
            if (undefinedIn1252(static_cast<unsigned char>(text[j]))) return j;
    }
    for (; i < text.size(); ++i)
        if (undefinedIn1252(static_cast<unsigned char>(text[i]))) return i;
    return std::string_view::npos;
}

std::string inQuotes(std::string_view characters) {
    return "\"" + toUtf8(characters) + "\"";
}

bool RecordReader::read(std::string_view record, RecordView& view, const FieldFinding& report) {
    const std::size_t width = layout_.width();
    view.record_ = record;
    if (record.size() > width && align(record, view)) {
        // Every field fits; only the texts' bytes are left to look at.
        for (std::size_t i = 0; i < layout_.fields().size(); ++i)
            if (isText(layout_.fields()[i].kind))
                if (const std::size_t at = findUndefined1252(view.field(i));
                    at != std::string_view::npos)
                    report(view.start_[i] + at + 1, undefinedByte(view.field(i)[at]));
        return true;
    }
    if (record.size() != width) {
        report(std::min(record.size(), width) + 1, "record di " + std::to_string(record.size()) +
                                                       " caratteri invece di " +
                                                       std::to_string(width));
        return false;
    }
    for (std::size_t i = 0; i < layout_.fields().size(); ++i) {
        const RecordField& f = layout_.fields()[i];
        view.start_[i] = f.offset;
        view.size_[i] = f.width;
        const std::string_view c = f.in(record);
        if (isText(f.kind)) {
            if (const std::size_t at = findUndefined1252(c); at != std::string_view::npos)
                report(f.offset + at + 1, undefinedByte(c[at]));
        } else if (!fits(f, c)) {
            report(f.offset + 1, expectation(f) + ", trovato " + inQuotes(c));
        }
    }
    return true;
}

bool RecordReader::align(std::string_view record, RecordView& view) {
    extra_ = record.size() - layout_.width();
    // The database's texts are at most 255 characters: what the writers make
    // of them grows a record by far less. Beyond that there is no reading to
    // look for, and the search would take time of the growth squared.
    if (extra_ > MAX_GROWTH) return false;
    failed_.assign(layout_.fields().size() * (extra_ + 1), '\0');
    return alignFrom(0, 0, record, view);
}

// Reads fields index and after, the fields before having grown by grown
// characters in all; the first reading found keeps the earlier fields at
// their width where it can.
bool RecordReader::alignFrom(std::size_t index, std::size_t grown, std::string_view record,
                             RecordView& view) {
    const auto fields = layout_.fields();
    if (index == fields.size()) return grown == extra_;
    char& failed = failed_[index * (extra_ + 1) + grown];
    if (failed) return false;
    const RecordField& f = fields[index];
    const std::size_t start = f.offset + grown;
    const std::size_t most = canGrow(f.kind) ? extra_ - grown : 0;
    for (std::size_t more = 0; more <= most; ++more) {
        const std::string_view c = record.substr(start, f.width + more);
        if (!fits(f, c)) {
            if (!isText(f.kind) && more > 0) break;  // longer digits fit no better
            continue;
        }
        if (alignFrom(index + 1, grown + more, record, view)) {
            view.start_[index] = start;
            view.size_[index] = c.size();
            return true;
        }
    }
    failed = 1;
    return false;
}

}  // namespace sarvello
