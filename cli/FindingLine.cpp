// The one line a finding of the folder check takes on the terminal.

#include "cli/FindingLine.h"

#include <string>

#include "cli/TerminalText.h"

namespace sarvello::cli {

void printFinding(std::FILE* out, const Finding& finding, std::string_view folder) {
    std::string file = finding.file;
    if (!folder.empty()) file = std::string(folder) + (folder.ends_with('/') ? "" : "/") + file;
    const std::string line = file + ":" + std::to_string(finding.line) + ":" +
                             std::to_string(finding.column) + ": " + finding.message;
    std::fprintf(out, "%s\n", visibleOnTerminal(line, LineBreaks::Shown).c_str());
}

}  // namespace sarvello::cli
