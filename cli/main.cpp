// sarvello-cli, the batch program: one conversion, a list of the database's
// categories or a check of a written folder, chosen by the command line
// (cli/CliOptions.h), with messages and the progress line on the terminal.
// Everything but what only a process does (the signal handler, the last
// catch of memory running out) lives in the library that its tests link.

#include <unistd.h>

#include <cstdio>
#include <new>

#include "cli/BatchRun.h"
#include "cli/LibraryOutput.h"
#include "platform/OutOfMemory.h"
#include "platform/PendingFiles.h"

int main(int argc, char** argv) {
    using namespace sarvello::cli;
    // The notice of an interrupt reaches the terminal even while the
    // libraries' own output is dropped; the run's steps make it say more.
    std::FILE* const err = ownStandardError();
    sarvello::installInterruptCleanup(INTERRUPTED, fileno(err));
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    const bool quiet = parsed.options && parsed.options->quiet;
    TerminalFeedback feedback(err, !quiet && isatty(fileno(err)));
    if (!parsed.options) {
        feedback.note("sarvello-cli: " + parsed.error +
                      "\nUsa \"sarvello-cli --help\" per l'elenco delle opzioni.");
        return EXIT_USAGE;
    }
    try {
        return runBatch(*parsed.options, feedback, stdout, AfterTheRun::ProcessEnds);
    } catch (const std::bad_alloc&) {
        // Out of memory where nothing caught it: what ran out is released by now.
        feedback.showMessage(sarvello::OUT_OF_MEMORY_IN_CONVERSION,
                             sarvello::MessageCaption::Application, sarvello::MessageIcon::Error);
        return EXIT_FAILED;
    }
}
