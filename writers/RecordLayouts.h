#pragma once
// The records of the communication files: of each fixed-width file its record
// layout, field by field (every line of the file is one record), and the
// columns of the tab-separated summary sheet.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "writers/RecordLayout.h"

namespace sarvello {

// The first field of every fixed-width record, "0163".
inline constexpr int COMMUNICATION_CODE = 163;

// The single cadence of the communication, declared in LV_CADEN.TXT.
inline constexpr std::string_view CADENCE_CODE = "UNICA";

// One field a line, in the order of the record's columns.
// clang-format off

// The head of every fixed-width record: the communication code, "0163".
inline constexpr RecordLayout RECORD_HEAD = {RecordField::digits("communication code", 4)};

// The head of every record of a train, in every file that has them: then the
// train sequence number, the train's place in the Timetable's list.
inline constexpr RecordLayout TRAIN_RECORD_HEAD = {
    RECORD_HEAD,
    {RecordField::digits("sequence", 6)},
};

// LV_PROTO.TXT: who sends the communication, when it was made, the period it covers.
inline constexpr RecordLayout PROTOCOL_RECORD = {
    RECORD_HEAD,
    {
        RecordField::date("creation date"),
        RecordField::fixed("number", "000001"),
        RecordField::rightText("period start", 8),  // the period texts as they are, YYYYMMDD
        RecordField::rightText("period end", 8),
        RecordField::text("sender", 40),
    },
};

// LV_CADEN.TXT: the one cadence.
inline constexpr RecordLayout CADENCE_RECORD = {
    RECORD_HEAD,
    {
        RecordField::text("cadence code", 10),
        RecordField::text("description", 60),
    },
};

// LV_CALEN.TXT: a day of the period under the cadence.
inline constexpr RecordLayout CALENDAR_RECORD = {
    RECORD_HEAD,
    {
        RecordField::date("day"),
        RecordField::blanks("empty", 20),
        RecordField::text("cadence code", 10),
    },
};

// LV_HDORA.TXT: a train.
inline constexpr RecordLayout TRAIN_HEADER_RECORD = {
    TRAIN_RECORD_HEAD,
    {
        RecordField::text("train number", 20),  // with the first two new numbers, "*"-joined
        RecordField::blanks("filler", 10),
        RecordField::digits("contract flag", 4),
        RecordField::zeros("zero", 4),
        RecordField::signedDigits("metres", 8),
        RecordField::signedDigits("minutes", 4),
        RecordField::signedDigits("contract metres", 8),
        RecordField::signedDigits("contract minutes", 4),
        RecordField::text("category", 10),  // cut to the width
        RecordField::blanks("blank", 1),
        RecordField::blanks("empty", 20),
        RecordField::zeros("zeros", 6),
        RecordField::text("stations", 120),  // origin " / " destination
    },
};

// LV_DTORA.TXT: a transit of a train.
inline constexpr RecordLayout TRAIN_DETAIL_RECORD = {
    TRAIN_RECORD_HEAD,
    {
        RecordField::digits("transit", 4),  // the transit's place in its train, from 0
        RecordField::text("station code", 10),
        RecordField::zeros("zeros", 6),
        RecordField::blanks("filler", 10),
        RecordField::text("station name", 40),
        RecordField::blanks("empty", 40),
        RecordField::signedDigits("metres", 8),
        RecordField::time("arrival"),    // 9999 at the train's first transit
        RecordField::time("departure"),  // 9999 at its last
        RecordField::flag("capital name"),
        RecordField::fixed("zero", "0"),
        RecordField::flag("stop type"),
    },
};

// LV_DTORA_DERVA.TXT: the LV_DTORA.TXT record of the transit, then the
// contract stretch and the numbers the train arrives and leaves under.
inline constexpr RecordLayout EXTENDED_DETAIL_RECORD = {
    TRAIN_DETAIL_RECORD,
    {
        RecordField::rightText("stretch", 7),           // "Belvana" on it, "--xxx--" off it
        RecordField::rightText("arriving number", 6),   // "--" at the first transit
        RecordField::rightText("departing number", 6),  // "--" at the last
    },
};

// LV_PERIOD.TXT: a running day of a train, as a period of one day.
inline constexpr RecordLayout PERIOD_RECORD = {
    TRAIN_RECORD_HEAD,
    {
        RecordField::text("cadence code", 10),
        RecordField::date("first day"),
        RecordField::date("last day"),
        RecordField::fixed("zero", "0"),
    },
};

// clang-format on

// FoglioRiepilogo.TXT, the tab-separated sheet: its columns, for the header
// line and for each train's line; a column for each month of the period
// follows them on every line, its count of the train's days (a Count).
inline constexpr auto SUMMARY_COLUMNS = [] {
    using enum SheetColumn::Kind;
    return std::to_array<SheetColumn>({
        {"NRO", Count},
        {"TRENO1", Number},
        {"TRENO2", NumberOrNothing},
        {"TRENO3", Numbers},
        {"CLASSIFICA", Text},
        {"CONTRATTO", Contract},
        {"RELAZIONE", Text},
        {"ORARIO_P", TimeOfDay},
        {"ORARIO_A", TimeOfDay},
        {"INIZIO", Text},
        {"FINE", Text},
        {"ORA_INIZIO", TimeOfDay},
        {"ORA_FINE", TimeOfDay},
        {"KM", Kilometres},
        {"DURATA", Duration},
        {"KM CONTR.", Kilometres},
        {"DURATA CONTR.", Duration},
        {"GIORNI", Count},
        {"KM TOT.", Kilometres},
        {"DURATA TOT.", Duration},
        {"PERIODO", DaySpan},
    });
}();

// CONTRATTO's two words, and the kilometres of a train without contract.
inline constexpr std::string_view SUMMARY_CONTRACTED = "Regione Belvana";
inline constexpr std::string_view SUMMARY_NOT_CONTRACTED = "N.C.";
inline constexpr std::string_view SUMMARY_NO_KILOMETRES = "0";

// The 0-based place of the column under that header; a header the sheet does
// not have stops the build when asked at compile time and throws
// std::invalid_argument otherwise.
constexpr std::size_t summaryColumn(std::string_view header) {
    for (std::size_t i = 0; i < SUMMARY_COLUMNS.size(); ++i)
        if (SUMMARY_COLUMNS[i].header == header) return i;
    throw std::invalid_argument("no such column in the summary sheet");
}

}  // namespace sarvello
