#pragma once
// The writing frame for a writer's own file, named and counted as the file
// table declares it.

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

}  // namespace sarvello
