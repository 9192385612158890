#pragma once
// A communication read as its file table declares it: each file, in the
// table's order, handed to a reader by the form of its reading, so that the
// reader needs no list of the files of its own. A reader has
//   template <const RecordLayout& L, RecordRole R> void records(const CommunicationFile&);
//   void sheet(const CommunicationFile&);
// and finds the fields it reads in L by their names (fieldIndex), so that a
// layout without them stops its build.

#include <cstddef>
#include <utility>

#include "writers/CommunicationWriters.h"

namespace sarvello {

template <std::size_t I, typename Reader>
void readDeclaredFile(Reader& reader) {
    constexpr const CommunicationFile& file = COMMUNICATION_FILES[I];
    constexpr FileReading::Form FORM = file.reading.form();
    if constexpr (FORM == FileReading::Form::Records)
        reader.template records<file.reading.layout(), file.reading.role()>(file);
    else if constexpr (FORM == FileReading::Form::Sheet)
        reader.sheet(file);
    else
        static_assert(FORM == FileReading::Form::Sheet, "a form of reading no reader knows");
}

template <typename Reader>
void readDeclaredFiles(Reader& reader) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (readDeclaredFile<I>(reader), ...);
    }
    (std::make_index_sequence<COMMUNICATION_FILES.size()>{});
}

}  // namespace sarvello
