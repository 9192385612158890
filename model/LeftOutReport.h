#pragma once
// The rows of the database that did not reach the communication as they
// stand there, each with the reason: rows the statements' joins drop, rows
// whose train is not in the Timetable, trains that a join multiplies, values
// cut to their field, trains left out by the passenger option. Texts are
// Windows-1252 bytes, as in the rest of the model.
//
// A report may name every row of the database (a Treni cut short leaves
// every transit out), so it keeps its rows packed, a few bytes each, in
// blocks per reason: the names of a row's table and columns once for all the
// rows of that shape, then only its values, and a value equal to the one in
// the same place of the row before it as one byte.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/TrainRecord.h"

namespace sarvello {

// In the order in which a report lists them.
enum class LeftOutReason {
    TrainCategoryMissing,      // Treni.Classifica has no row in Classifica
    TrainRunningMissing,       // Treni.Circola has no row in VettoriCircola
    TrainStationMissing,       // Treni.Origine or Destinazione has no row in Stazioni
    TrainMultiplied,           // a joined table has several rows for the train's value
    TrainRepeated,             // several rows of Treni have the train's key
    ContractStationMissing,    // a 'BV' contract's StazioneDa or StazioneA is not in Stazioni
    ContractWithoutTrain,      // a contract's train key names no train
    NumberChangeWithoutTrain,  // a number change's train key names no train
    TransitStationMissing,     // a transit's Stazione is not in Stazioni
    TransitWithoutTrain,       // a transit's train key names no train
    RunningVectorLength,       // a running vector not as long as the period
    TextCut,                   // a text longer than its field
    NonPassengerCategory,      // left out by the option: its category carries no passengers
};
inline constexpr std::size_t LEFT_OUT_REASONS =
    static_cast<std::size_t>(LeftOutReason::NonPassengerCategory) + 1;

// A value as the database holds it: a number, a text, or empty (NULL).
struct ReportValue {
    enum class Kind { Empty, Number, Text } kind = Kind::Empty;
    std::int64_t number = 0;
    std::string text;

    static ReportValue of(std::int64_t n) { return {Kind::Number, n, {}}; }
    static ReportValue of(std::string_view t) { return {Kind::Text, 0, std::string(t)}; }

    // As a person reads it: "vuoto", the number's digits, or the text itself.
    std::string plain() const;
    bool operator==(const ReportValue&) const = default;
};

// At most N items, held in place: a row being added or read back has no
// container of its own on the heap.
template <typename T, std::size_t N>
class FixedList {
  public:
    FixedList() = default;
    FixedList(std::initializer_list<T> items) {
        for (const T& item : items) push_back(item);
    }
    void push_back(T item) {
        if (size_ == N) throw std::length_error("FixedList: full");
        items_[size_++] = std::move(item);
    }
    void resize(std::size_t size) {
        if (size > N) throw std::length_error("FixedList: full");
        size_ = size;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T* begin() { return items_.data(); }
    T* end() { return items_.data() + size_; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }

  private:
    std::array<T, N> items_{};
    std::size_t size_ = 0;
};

// A column and its value; a figure's name and the figure.
using ReportField = std::pair<std::string_view, ReportValue>;
using ReportFigure = std::pair<std::string_view, std::int64_t>;

// A train's five key columns and Progr.
inline constexpr std::size_t MAX_KEY_FIELDS = 6;
// A length and the width it is cut to, say.
inline constexpr std::size_t MAX_FIGURES = 2;

// One row, as it is added and as it is read back. The names are copied
// when it is added; in a row read back they last until the visit returns.
struct LeftOutRow {
    LeftOutReason reason{};
    std::string_view table;  // where the row is
    // The fields that identify the row, under their columns' names.
    FixedList<ReportField, MAX_KEY_FIELDS> key;
    std::string_view column;  // the column at fault, if one is
    ReportValue value;        // its value (empty without a column)
    // Further figures that explain the fault (a length and the width, say).
    FixedList<ReportFigure, MAX_FIGURES> figures;
};

// A table whose definition counts fewer rows than were read: nothing was left
// out, but the database's own count is wrong, which the user may want mended.
struct RowCountNotice {
    std::string table;  // as the database names it (UTF-8)
    std::int64_t declared = 0;
    std::int64_t read = 0;
};

class LeftOutReport {
  public:
    LeftOutReport();
    ~LeftOutReport();
    LeftOutReport(LeftOutReport&&) noexcept;
    LeftOutReport& operator=(LeftOutReport&&) noexcept;

    void add(const LeftOutRow& row);
    bool empty() const;
    std::size_t count(LeftOutReason reason) const;

    // Visits the rows in the order of their reasons, each reason's in the
    // order added (at most limit of them, for one reason); the row visited
    // lasts until the visit returns.
    using Visit = std::function<void(const LeftOutRow&)>;
    void forEach(const Visit& visit) const;
    void forEach(LeftOutReason reason, const Visit& visit, std::size_t limit = SIZE_MAX) const;

    // What could not be checked (Italian): the report may then list less
    // than was left out.
    std::vector<std::string> checksNotRun;
    // The tables read that held more rows than they count.
    std::vector<RowCountNotice> rowCounts;
    // How long looking for these rows took (the further statements and the
    // trains of other categories), apart from the load they are part of.
    std::chrono::steady_clock::duration searchTime{};

  private:
    struct Packed;
    std::unique_ptr<Packed> packed_;
};

// A train's key as the report names it: Treno, ValidoDa, ValidoA, Origine,
// Destinazione (the columns of every table that names a train).
FixedList<ReportField, MAX_KEY_FIELDS> trainKeyOf(const TrainKey& key);

}  // namespace sarvello
