#pragma once
// The communication's files written side by side: each file's writer runs on
// a thread of a small pool, all into the run's one OutputFolder, so that the
// writing takes about as long as its largest file. The user sees what one
// writer after the other shows: the thread that asked for the files relays,
// file by file in table order, its caption, its progress and, for the first
// file in that order that failed, its message; the writers' threads never
// reach the user's feedback. The temporaries are created in table order too,
// so that a run stopped as a file is created holds the files before it, as
// it always has.

#include <atomic>
#include <span>

#include "writers/CommunicationWriters.h"

namespace sarvello {

// Writes files (entries of the file table, in its order) into
// context.output, taken by open for their names, threads of them at once;
// one thread, or no context.output, writes them one after the other with
// context.feedback. True when every file is whole; false after the message
// of the first, in table order, that failed (an exception its writer let
// out is let out here, as by that writer alone). Files a failure leaves
// unwanted are called off. When the first failed because the space, the
// quota or the descriptors the files share ran out, it and those after it
// are written again one after the other, so that the one named is the one
// a writing one by one would name.
bool writeFiles(std::span<const CommunicationFile> files, const WriterContext& context,
                unsigned threads);

// How many files the run writes at once: one a core, at least two (a file
// waits on the disk as well as on the processor), at most eight.
unsigned writingThreads();

// The frame's side of a file written beside the others (lane from
// WriterContext::lane; null for a file written on its own, for which each
// of these does nothing).

// Waits until every file before this one has been created or has failed to
// be; false when the writing has been called off meanwhile.
bool awaitTurnToCreate(FileLane* lane);
// The next file's turn to be created.
void passTurnToCreate(FileLane* lane);
// The system's error that failed the file (0: none of the system's).
void noteFailure(FileLane* lane, int error);
// The flag set when the file is no longer wanted, or null.
const std::atomic<bool>* calledOff(const FileLane* lane);
bool isCalledOff(const FileLane* lane);

}  // namespace sarvello
