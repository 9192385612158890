#pragma once
// The writing frame for a writer's own file, named, counted and laid out as
// the file table declares it.

#include <functional>

#include "writers/CommunicationWriters.h"
#include "writers/WritingFrame.h"

namespace sarvello {

template <CommunicationWriter W>
int writeDeclaredFile(const WriterContext& context,
                      const std::function<void(RecordOutput&)>& produce) {
    constexpr const CommunicationFile& file = communicationFile(W);
    return writeCommunicationFile(context, file.name,
                                  countProgressUnits(file.progress, context.timetable), produce);
}

// The record layout of writer W's file, as its table entry declares it.
template <CommunicationWriter W>
inline constexpr const RecordLayout& DECLARED_LAYOUT = communicationFile(W).reading.layout();

// Writes one record of W's file: the communication code that heads every
// record, then the values of the layout's further fields in order (three for
// a date, none for fixed characters).
template <CommunicationWriter W, typename... Values>
bool writeRecord(RecordOutput& out, const Values&... values) {
    static_assert(beginsWith(DECLARED_LAYOUT<W>, RECORD_HEAD),
                  "every fixed-width record begins with the record head");
    return out.record<RECORD_FORMAT<DECLARED_LAYOUT<W>>>(COMMUNICATION_CODE, values...);
}

}  // namespace sarvello
