// LV_PROTO.TXT, LV_CADEN.TXT and LV_CALEN.TXT: the protocol record, the one
// cadence, and the calendar that puts every day of the period under it.

#include "writers/CommunicationWriters.h"
#include "writers/RecordFields.h"
#include "writers/WritingFrame.h"

namespace sarvello {

namespace {
constexpr std::string_view SENDER = "Ferrovanta Brenvio";
constexpr std::string_view CADENCE_DESCRIPTION = "Cadenza Unificata";
}  // namespace

int writeProtocolFile(const WriterContext& context) {
    return writeCommunicationFile(context, "LV_PROTO.TXT", NO_PROGRESS, [&](RecordOutput& out) {
        const auto& created = context.creationDate;
        // "%04d%8s%06ld%8s%8s%-40s\n", the first "%8s" the creation date in place.
        out.record<"%04d" RECORD_DATE "%06ld%8s%8s%-40s\n">(
            COMMUNICATION_CODE, static_cast<int>(created.year()),
            static_cast<unsigned>(created.month()), static_cast<unsigned>(created.day()), 1,
            context.timetable.periodStart, context.timetable.periodEnd, SENDER);
    });
}

int writeCadenceFile(const WriterContext& context) {
    return writeCommunicationFile(context, "LV_CADEN.TXT", NO_PROGRESS, [&](RecordOutput& out) {
        out.record<"%04d%-10s%-60s\n">(COMMUNICATION_CODE, CADENCE_CODE, CADENCE_DESCRIPTION);
    });
}

int writeCalendarFile(const WriterContext& context) {
    const Date start = context.timetable.periodStartDate();
    const Date end = context.timetable.periodEndDate();
    return writeCommunicationFile(
        context, "LV_CALEN.TXT", countDays(start, end), [&](RecordOutput& out) {
            for (Date d = start; d.isValid() && (d.before(end) || d.sameDay(end));
                 d = d.nextDay()) {
                out.advance();
                // "%04d%8s%-20s%-10s\n", the "%8s" a record date formatted in place.
                if (!out.record<"%04d" RECORD_DATE "%-20s%-10s\n">(
                        COMMUNICATION_CODE, d.year(), d.month(), d.day(), "", CADENCE_CODE))
                    return;
            }
        });
}

}  // namespace sarvello
