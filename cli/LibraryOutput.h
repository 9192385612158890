#pragma once
// libmdb prints warnings of its own on the standard error ("warning: Invalid
// page buffer detected in mdb_crack_row."), in English and apart from our
// messages; what they meant reaches the user as the message of the query or
// of the opening that failed. So while the database is read the standard
// error goes nowhere, and the program's own messages go to a copy of it.

#include <cstdio>

namespace sarvello::cli {

// The standard error as it was at start, for the program's own messages.
std::FILE* ownStandardError();

// While one lives, what the libraries write on the standard error is dropped.
class LibraryOutputDropped {
  public:
    LibraryOutputDropped();
    ~LibraryOutputDropped();
    LibraryOutputDropped(const LibraryOutputDropped&) = delete;
    LibraryOutputDropped& operator=(const LibraryOutputDropped&) = delete;

  private:
    int saved_ = -1;  // the standard error's descriptor, to put back
};

}  // namespace sarvello::cli
