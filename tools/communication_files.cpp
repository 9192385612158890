// Prints the names of the communication files, one a line, in the order they
// are written: for scripts that look at a converted folder (demo.sh).

#include <cstdio>

#include "writers/CommunicationWriters.h"

int main() {
    for (const sarvello::CommunicationFile& file : sarvello::COMMUNICATION_FILES)
        std::printf("%.*s\n", static_cast<int>(file.name.size()), file.name.data());
    return 0;
}
