#pragma once
// A finding of the folder check as the batch program prints it, one line:
// FILE:LINE:COLUMN: message, safe for a terminal.

#include <cstdio>
#include <string_view>

#include "check/FolderCheck.h"

namespace sarvello::cli {

// folder, when given, goes before the file's name ("old/LV_CADEN.TXT:...").
void printFinding(std::FILE* out, const Finding& finding, std::string_view folder = {});

}  // namespace sarvello::cli
