#pragma once
// The records of the seven fixed-width communication files, field by field.
// Each file has one record layout; every record of the file is one line of it.

#include <string_view>

#include "writers/RecordLayout.h"

namespace sarvello {

// The first field of every fixed-width record, "0163".
inline constexpr int COMMUNICATION_CODE = 163;

// The single cadence of the communication, declared in LV_CADEN.TXT.
inline constexpr std::string_view CADENCE_CODE = "UNICA";

// LV_PROTO.TXT: who sends the communication, when it was made, the period it covers.
inline constexpr RecordLayout PROTOCOL_RECORD = {
    Field::digits("communication code", 4),
    Field::date("creation date"),
    Field::fixed("number", "000001"),
    Field::rightText("period start", 8),  // the period texts as they are, YYYYMMDD
    Field::rightText("period end", 8),
    Field::text("sender", 40),
};

// LV_CADEN.TXT: the one cadence.
inline constexpr RecordLayout CADENCE_RECORD = {
    Field::digits("communication code", 4),
    Field::text("cadence code", 10),
    Field::text("description", 60),
};

// LV_CALEN.TXT: a day of the period under the cadence.
inline constexpr RecordLayout CALENDAR_RECORD = {
    Field::digits("communication code", 4),
    Field::date("day"),
    Field::blanks("empty", 20),
    Field::text("cadence code", 10),
};

// LV_HDORA.TXT: a train.
inline constexpr RecordLayout TRAIN_HEADER_RECORD = {
    Field::digits("communication code", 4),
    Field::digits("sequence", 6),
    Field::text("train number", 20),  // with the first two new numbers, "*"-joined
    Field::blanks("filler", 10),
    Field::digits("contract flag", 4),
    Field::zeros("zero", 4),
    Field::signedDigits("metres", 8),
    Field::signedDigits("minutes", 4),
    Field::signedDigits("contract metres", 8),
    Field::signedDigits("contract minutes", 4),
    Field::text("category", 10),  // cut to the width
    Field::blanks("blank", 1),
    Field::blanks("empty", 20),
    Field::zeros("zeros", 6),
    Field::text("stations", 120),  // origin " / " destination
};

// LV_DTORA.TXT: a transit of a train.
inline constexpr RecordLayout TRAIN_DETAIL_RECORD = {
    Field::digits("communication code", 4),
    Field::digits("sequence", 6),
    Field::digits("transit", 4),  // the transit's place in its train, from 0
    Field::text("station code", 10),
    Field::zeros("zeros", 6),
    Field::blanks("filler", 10),
    Field::text("station name", 40),
    Field::blanks("empty", 40),
    Field::signedDigits("metres", 8),
    Field::time("arrival"),    // 9999 at the train's first transit
    Field::time("departure"),  // 9999 at its last
    Field::flag("capital name"),
    Field::fixed("zero", "0"),
    Field::flag("stop type"),
};

// LV_DTORA_DERVA.TXT: the LV_DTORA.TXT record of the transit, then the
// contract stretch and the numbers the train arrives and leaves under.
inline constexpr RecordLayout EXTENDED_DETAIL_RECORD = {
    TRAIN_DETAIL_RECORD,
    {
        Field::rightText("stretch", 7),           // "Belvana" on it, "--xxx--" off it
        Field::rightText("arriving number", 6),   // "--" at the first transit
        Field::rightText("departing number", 6),  // "--" at the last
    }};

// LV_PERIOD.TXT: a running day of a train, as a period of one day.
inline constexpr RecordLayout PERIOD_RECORD = {
    Field::digits("communication code", 4),
    Field::digits("sequence", 6),
    Field::text("cadence code", 10),
    Field::date("first day"),
    Field::date("last day"),
    Field::fixed("zero", "0"),
};

}  // namespace sarvello
