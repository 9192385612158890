#pragma once
// How a communication file is read back, declared beside its writer in the
// file table: a fixed-width file record by record through its layout, with
// what its records stand for in the communication (the role that ties them
// to the other files); the summary sheet line by line through its columns,
// after the header line the program writes for the period. Whoever reads a
// communication (the folder check, the comparison of two folders) reads
// each file as its entry says, and a file without a reading is not in the
// table: FileReading has no default.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "writers/RecordLayout.h"

namespace sarvello {

class Timetable;

// What the records of a fixed-width file stand for. Each role names the
// fields it reads; a layout without them stops the build of the reader.
enum class RecordRole {
    Protocol,      // the one record: the sender and the period covered ("period start",
                   // "period end")
    Cadences,      // the one record: the cadence the other files name ("cadence code")
    Calendar,      // a record per day of the period, in order ("day", "cadence code")
    TrainHeaders,  // a record per train, by rising "sequence", with what the summary sheet
                   // repeats ("train number", "contract flag", "metres", "minutes",
                   // "contract metres", "contract minutes", "category", "stations")
    Transits,      // a record per transit of a train ("sequence", "transit" from 0,
                   // "arrival", "departure")
    RunningDays,   // a record per running day of a train ("sequence", "cadence code",
                   // "first day", "last day")
};

class FileReading {
  public:
    enum class Form { Records, Sheet };
    // The sheet's header line for a timetable's period, without its line end.
    using SheetHeader = std::string (*)(const Timetable&);

    static consteval FileReading records(const RecordLayout& layout, RecordRole role) {
        return FileReading(Form::Records, &layout, role, {}, nullptr);
    }
    static consteval FileReading sheet(std::span<const SheetColumn> columns, SheetHeader header) {
        // No address is compared with null here: a build with address
        // sanitizing cannot compare one while compiling.
        if (columns.empty()) throw "a sheet without columns";
        return FileReading(Form::Sheet, nullptr, RecordRole::Protocol, columns, header);
    }

    constexpr Form form() const { return form_; }
    // A fixed-width file's record and what it stands for.
    constexpr const RecordLayout& layout() const {
        if (form_ != Form::Records) throw std::logic_error("the sheet has no record layout");
        return *layout_;
    }
    constexpr RecordRole role() const {
        if (form_ != Form::Records) throw std::logic_error("the sheet's lines have no role");
        return role_;
    }
    // The sheet's columns before the month columns, and its header line.
    constexpr std::span<const SheetColumn> columns() const { return columns_; }
    constexpr SheetHeader header() const { return header_; }

  private:
    constexpr FileReading(Form form, const RecordLayout* layout, RecordRole role,
                          std::span<const SheetColumn> columns, SheetHeader header)
        : form_(form), layout_(layout), role_(role), columns_(columns), header_(header) {}

    Form form_;
    const RecordLayout* layout_;
    RecordRole role_;
    std::span<const SheetColumn> columns_;
    SheetHeader header_;
};

}  // namespace sarvello
