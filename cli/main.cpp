#include <unistd.h>

#include <cstdio>

#include "cli/BatchRun.h"

int main(int argc, char** argv) {
    using namespace sarvello::cli;
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    const bool quiet = parsed.options && parsed.options->quiet;
    TerminalFeedback feedback(stderr, !quiet && isatty(STDERR_FILENO));
    if (!parsed.options) {
        feedback.note("sarvello-cli: " + parsed.error +
                      "\nUsa \"sarvello-cli --help\" per l'elenco delle opzioni.");
        return EXIT_USAGE;
    }
    return runBatch(*parsed.options, feedback, stdout);
}
