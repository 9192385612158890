// LV_PROTO.TXT, LV_CADEN.TXT and LV_CALEN.TXT: the protocol record, the one
// cadence, and the calendar that puts every day of the period under it.

#include "writers/CommunicationWriters.h"
#include "writers/DeclaredFile.h"

namespace sarvello {

namespace {
constexpr std::string_view SENDER = "Ferrovanta Brenvio";
constexpr std::string_view CADENCE_DESCRIPTION = "Cadenza Unificata";
}  // namespace

int writeProtocolFile(const WriterContext& context) {
    return writeDeclaredFile<writeProtocolFile>(context, [&](RecordOutput& out) {
        const auto& created = context.creationDate;
        // The creation date goes in as three numbers, year, month and day, while the period's two
        // ends are passed just as the timetable holds them.
        writeRecord<writeProtocolFile>(
            out, static_cast<int>(created.year()), static_cast<unsigned>(created.month()),
            static_cast<unsigned>(created.day()), context.timetable.periodStart,
            context.timetable.periodEnd, SENDER);
    });
}

int writeCadenceFile(const WriterContext& context) {
    return writeDeclaredFile<writeCadenceFile>(context, [&](RecordOutput& out) {
        // The calendar and period records carry this same code, so a change to the constant
        // reaches all three files together.
        writeRecord<writeCadenceFile>(out, CADENCE_CODE, CADENCE_DESCRIPTION);
    });
}

int writeCalendarFile(const WriterContext& context) {
    const Date start = context.timetable.periodStartDate();
    const Date end = context.timetable.periodEndDate();
    return writeDeclaredFile<writeCalendarFile>(context, [&](RecordOutput& out) {
        // Both ends count: 30 to 31 December gives two records, equal ends give one, and a start
        // that is invalid or after the end gives none.
        for (Date d = start; d.isValid() && (d.before(end) || d.sameDay(end)); d = d.nextDay()) {
            out.advance();
            // A false result leaves the lambda at once, so no later day is tried.
            if (!writeRecord<writeCalendarFile>(out, d.year(), d.month(), d.day(), CADENCE_CODE))
                return;
        }
    });
}

}  // namespace sarvello
