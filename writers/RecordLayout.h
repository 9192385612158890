#pragma once
// The layout of a fixed-width record: its fields in order, each with the name
// the file's users know it by, its width and its kind. A layout is the one
// statement of a record: the writers format their records from it
// (RECORD_FORMAT), and whoever reads the files back finds each field's
// columns and kind in it (field, fields).
//
// A field holds exactly its width unless a value is longer: a longer text or
// number is written whole and moves the fields after it, as printf does.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

#include "writers/RecordFormat.h"

namespace sarvello {

struct RecordField {
    enum class Kind {
        Digits,        // a number zero-filled to the width, never negative
        SignedDigits,  // a number zero-filled to the width, a minus sign first when negative
        Time,          // a minute of the day as HHMM, 9999 when there is none
        Date,          // YYYYMMDD, written from year, month and day
        Text,          // left-aligned, blanks after
        RightText,     // right-aligned, blanks before; a number is written as its decimal text
        Flag,          // one character
        Fixed,         // the same characters in every record
    };

    std::string_view name;
    Kind kind = Kind::Fixed;
    std::size_t width = 0;
    std::string_view fixedText;  // a Fixed field's characters
    std::size_t offset = 0;      // the 0-based column it starts at; set by the layout

    // The field's characters in a record whose fields all hold their width.
    constexpr std::string_view in(std::string_view record) const {
        return record.substr(offset, width);
    }

    static consteval RecordField digits(std::string_view name, std::size_t width) {
        return {name, Kind::Digits, width, {}, 0};
    }
    static consteval RecordField signedDigits(std::string_view name, std::size_t width) {
        return {name, Kind::SignedDigits, width, {}, 0};
    }
    static consteval RecordField time(std::string_view name) {
        return {name, Kind::Time, 4, {}, 0};
    }
    static consteval RecordField date(std::string_view name) {
        return {name, Kind::Date, 8, {}, 0};
    }
    static consteval RecordField text(std::string_view name, std::size_t width) {
        return {name, Kind::Text, width, {}, 0};
    }
    static consteval RecordField rightText(std::string_view name, std::size_t width) {
        return {name, Kind::RightText, width, {}, 0};
    }
    static consteval RecordField flag(std::string_view name) {
        return {name, Kind::Flag, 1, {}, 0};
    }
    static consteval RecordField fixed(std::string_view name, std::string_view characters) {
        return {name, Kind::Fixed, characters.size(), characters, 0};
    }
    static consteval RecordField blanks(std::string_view name, std::size_t width) {
        return repeated(name, BLANKS, width);
    }
    static consteval RecordField zeros(std::string_view name, std::size_t width) {
        return repeated(name, ZEROS, width);
    }

  private:
    static constexpr std::string_view BLANKS = "                                                  ";
    static constexpr std::string_view ZEROS = "00000000000000000000";
    static consteval RecordField repeated(std::string_view name, std::string_view supply,
                                          std::size_t width) {
        if (width > supply.size()) throw "a fixed field wider than its supply of characters";
        return fixed(name, supply.substr(0, width));
    }
};

// A column of a tab-separated sheet: its header and the kind of its values.
// Every value is written as it is, without padding; the kinds say what the
// writer's texts look like.
struct SheetColumn {
    enum class Kind {
        Count,            // a number without sign: a sequence number, a count of days
        Number,           // a number, a minus sign first when negative
        NumberOrNothing,  // a Number, or the cell empty
        Numbers,          // Numbers joined by "/", or the cell empty
        Text,             // any text, tabs included (which move the cells after it)
        Contract,         // whether the train is under regional contract, in words
        TimeOfDay,        // H:MM of a minute of the day, or the cell empty
        Kilometres,       // metres as kilometres with three decimals after a comma, or "0"
        Duration,         // minutes as "45m" or "1h 15m", or the cell empty
        DaySpan,          // DD/MM/YYYY, or two such days joined by " - "
    };

    std::string_view header;
    Kind kind;
};

class RecordLayout {
  public:
    static constexpr std::size_t MAX_FIELDS = 24;

    consteval RecordLayout(std::initializer_list<RecordField> fields) { append(fields); }
    // A layout that continues another one with more fields.
    consteval RecordLayout(const RecordLayout& first, std::initializer_list<RecordField> more)
        : RecordLayout(first) {
        append(more);
    }

    constexpr std::span<const RecordField> fields() const { return {fields_.data(), count_}; }
    // The characters of a record whose fields all hold their width, without the line end.
    constexpr std::size_t width() const {
        return count_ == 0 ? 0 : fields_[count_ - 1].offset + fields_[count_ - 1].width;
    }

  private:
    consteval void append(std::initializer_list<RecordField> fields) {
        for (RecordField f : fields) {
            if (count_ == MAX_FIELDS) throw "more fields than a layout holds";
            if (f.name.empty()) throw "a field without a name";
            for (const RecordField& earlier : this->fields())
                if (earlier.name == f.name) throw "two fields of one name";
            if (f.width == 0) throw "a field of no width";
            f.offset = width();
            fields_[count_++] = f;
        }
    }

    std::array<RecordField, MAX_FIELDS> fields_{};
    std::size_t count_ = 0;
};

// The field of that name; a name the layout does not have stops the build
// when asked at compile time and throws std::invalid_argument otherwise.
constexpr const RecordField& field(const RecordLayout& layout, std::string_view name) {
    for (const RecordField& f : layout.fields())
        if (f.name == name) return f;
    throw std::invalid_argument("no such field in the layout");
}

// True when the layout's first fields are head's, in head's columns.
constexpr bool beginsWith(const RecordLayout& layout, const RecordLayout& head) {
    if (layout.fields().size() < head.fields().size()) return false;
    for (std::size_t i = 0; i < head.fields().size(); ++i) {
        const RecordField& a = layout.fields()[i];
        const RecordField& b = head.fields()[i];
        if (a.name != b.name || a.kind != b.kind || a.width != b.width || a.offset != b.offset ||
            a.fixedText != b.fixedText)
            return false;
    }
    return true;
}

namespace record_layout {

// The printf format of one field. A Date takes three numbers, year, month and
// day; every other field one value, but for a Fixed one, which takes none.
struct Conversion {
    char text[16]{};
    std::size_t size = 0;

    constexpr void add(char c) { text[size++] = c; }
    constexpr void addNumber(std::size_t n) {
        if (n >= 10) addNumber(n / 10);
        add(static_cast<char>('0' + n % 10));
    }
    constexpr void add(std::string_view s) {
        for (char c : s) add(c);
    }
};

constexpr Conversion conversionOf(const RecordField& f) {
    Conversion c;
    auto withWidth = [&](std::string_view flags, char type) {
        c.add('%');
        c.add(flags);
        c.addNumber(f.width);
        c.add(type);
    };
    switch (f.kind) {
        case RecordField::Kind::Digits:
        case RecordField::Kind::SignedDigits:
        case RecordField::Kind::Time:
            withWidth("0", 'd');
            break;
        case RecordField::Kind::Date:
            c.add("%04d%02d%02d");
            break;
        case RecordField::Kind::Text:
            withWidth("-", 's');
            break;
        case RecordField::Kind::RightText:
            withWidth("", 's');
            break;
        case RecordField::Kind::Flag:
            c.add("%c");
            break;
        case RecordField::Kind::Fixed:
            break;  // its characters are copied by the caller
    }
    return c;
}

// Hands put a literal text's characters as a format holds them: each '%'
// doubled, so that the text comes out as it is.
template <typename Put>
constexpr void putLiteral(std::string_view text, Put put) {
    for (char c : text) {
        if (c == '%') put('%');
        put(c);
    }
}

// The format whose characters Chars::put hands out one at a time.
template <typename Chars>
consteval auto makeFormat() {
    constexpr std::size_t size = [] {
        std::size_t n = 0;
        Chars::put([&](char) { ++n; });
        return n;
    }();
    std::array<char, size + 1> chars{};
    std::size_t at = 0;
    Chars::put([&](char c) { chars[at++] = c; });
    return FormatText<size + 1>(chars);
}

// The characters of layout L's format, the line end last.
template <const RecordLayout& L>
struct RecordChars {
    template <typename Put>
    static constexpr void put(Put put) {
        for (const RecordField& f : L.fields()) {
            if (f.kind == RecordField::Kind::Fixed) {
                putLiteral(f.fixedText, put);
                continue;
            }
            const Conversion c = conversionOf(f);
            for (std::size_t i = 0; i < c.size; ++i) put(c.text[i]);
        }
        put('\n');
    }
};

// The characters of a tab-separated line of columns C: their headers, or
// "%s" for each; then "%s" for a text of further columns, and the line end.
template <const auto& C, bool Headers>
struct SheetChars {
    template <typename Put>
    static constexpr void put(Put put) {
        for (std::size_t i = 0; i < C.size(); ++i) {
            if (i > 0) put('\t');
            if constexpr (Headers) {
                putLiteral(C[i].header, put);
            } else {
                put('%');
                put('s');
            }
        }
        put('%');
        put('s');
        put('\n');
    }
};

}  // namespace record_layout

// The printf format of a record of layout L, line end included, for
// RecordOutput::record and formatRecord: "%04d%06d%-10s..." with one
// argument per field in order (three for a Date, none for a Fixed field).
template <const RecordLayout& L>
inline constexpr auto RECORD_FORMAT = record_layout::makeFormat<record_layout::RecordChars<L>>();

// A tab-separated line of columns, C of them headers ("NRO", "KM", ...),
// after the last of which comes a text of further tab-separated columns.
// The header line: the headers, then the text of the further columns' headers.
template <const auto& C>
inline constexpr auto SHEET_HEADER_FORMAT =
    record_layout::makeFormat<record_layout::SheetChars<C, true>>();
// A line: "%s" for each column (a text or a number), then the further columns' text.
template <const auto& C>
inline constexpr auto SHEET_LINE_FORMAT =
    record_layout::makeFormat<record_layout::SheetChars<C, false>>();

}  // namespace sarvello
