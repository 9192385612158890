#include <unistd.h>

#include <cstdio>
#include <new>

#include "cli/BatchRun.h"
#include "cli/LibraryOutput.h"
#include "platform/OutOfMemory.h"
#include "platform/PendingFiles.h"

int main(int argc, char** argv) {
    using namespace sarvello::cli;
    sarvello::installInterruptCleanup(
        isatty(STDERR_FILENO) ? "\nsarvello-cli: interrotto; la cartella di uscita è come prima.\n"
                              : "sarvello-cli: interrotto; la cartella di uscita è come prima.\n");
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    const bool quiet = parsed.options && parsed.options->quiet;
    std::FILE* const err = ownStandardError();
    TerminalFeedback feedback(err, !quiet && isatty(fileno(err)));
    if (!parsed.options) {
        feedback.note("sarvello-cli: " + parsed.error +
                      "\nUsa \"sarvello-cli --help\" per l'elenco delle opzioni.");
        return EXIT_USAGE;
    }
    try {
        return runBatch(*parsed.options, feedback, stdout);
    } catch (const std::bad_alloc&) {
        // Out of memory where nothing caught it: what ran out is released by now.
        feedback.showMessage(sarvello::OUT_OF_MEMORY_IN_CONVERSION,
                             sarvello::MessageCaption::Application, sarvello::MessageIcon::Error);
        return EXIT_FAILED;
    }
}
