// A file table entry as a new file would add it: it compiles with how its
// file is read back, and does not without it (PROBE_WITHOUT_READING).
#include "writers/CommunicationWriters.h"

namespace sarvello {

constexpr CommunicationFile NEW_FILE{"LV_NUOVO.TXT", writeProtocolFile, ProgressUnit::None
#ifndef PROBE_WITHOUT_READING
                                     ,
                                     FileReading::records(PROTOCOL_RECORD, RecordRole::Protocol)
#endif
};

}  // namespace sarvello
