#pragma once
// The files a run has made in the output folder and not yet put in place
// (temporaries, the folder's lock file): removed by the signal handler when
// the program is asked to end (SIGINT, SIGTERM, SIGHUP), so that an
// interrupted run leaves nothing of its own behind. Everything here may run
// in a signal handler: fixed slots, atomics, unlinkat.

#include "platform/FileSystem.h"

namespace sarvello {

// Installs the handler in a program's main, before the run: on one of the
// three signals it removes the pending files, writes its notice (may be
// null) to descriptor (on a line of its own on a terminal), and ends the
// program by the signal's default action. A signal that was ignored when
// the program started stays ignored. SIGXFSZ and SIGPIPE are ignored, so
// that a file-size limit or a reader that went away fails the write, and the
// run cleans up after itself.
void installInterruptCleanup(const char* notice, int descriptor = 2);

// The notices from now on: notice while the run has put no file in place,
// placedNotice (may be null) once it has (endPlacing(true)), so that neither
// says the folder is as it was when it is not.
void setInterruptNotices(const char* notice, const char* placedNotice);

namespace pending {

// Records name in folder (which must stay open until drop) as made by this
// run, before the file is made; returns the slot for made and drop, or -1
// when all slots are taken. Any thread may add and drop. Every add is
// followed by made (the file is there) or drop (it was not made): until
// then a signal's cleanup waits for the file before it removes it.
int add(const os::Handle& folder, const char* name);
// Once the file of slot is made: a signal's cleanup begun meanwhile on
// another thread may have looked before the file was there, so it is removed
// here, and the call does not return (the program is ending).
void made(int slot);
void drop(int slot);

// Between begin and end the pending files are being put in place: a signal
// arriving meanwhile takes effect at end, when nothing is pending any more.
// begin does not return when a signal's cleanup has already begun (the
// program is ending). placed: whether the files are now in place.
void beginPlacing();
void endPlacing(bool placed);

}  // namespace pending
}  // namespace sarvello
