#pragma once
// A failure of the database engine (reading the file, mirroring a table,
// preparing or running a statement); what() is the engine's own description.

#include <stdexcept>

namespace sarvello {

class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace sarvello
