#pragma once
// The one frame every query follows: caption and progress, the SQL from its
// fragments, the query definition, the snapshot counted and walked, each field
// read with its kind checked, the failure messages, and the result: loaded,
// no rows, or failed. A query is only its caption, fragments, field kinds,
// the fields that name a row, and what it does with a row (and after the last).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/SqlStatement.h"
#include "model/LeftOutReport.h"
#include "platform/Feedback.h"

namespace sarvello {

class SqlEngine;

enum class FieldKind { Long, Text, Date };

struct FieldSpec {
    FieldKind kind;
    std::size_t width = 0;  // Text: buffer bytes, terminating zero included
};

// Year, month and day of a date field; -1, -1, -1 when the date cannot be split.
struct DateFields {
    int year;
    int month;
    int day;
};

// Splits an OLE date (days from 30 December 1899, the time as fraction) as
// the platform does; false outside the years 100 to 9999.
bool splitOleDate(double value, DateFields& out);

// A field's value as the database holds it, whatever its kind: a date as
// its validity text, a real in its shortest exact form, a blob only named.
ReportValue fieldValue(const SqlStatement::Field& field);

// The checked fields of the current row, in column order. A text is the
// field's bytes up to the first zero byte, cut to its buffer's width less the
// terminator; it stays valid until the next row.
class RowFields {
  public:
    std::int32_t longField(std::size_t i) const { return longs_[i]; }
    std::string_view textField(std::size_t i) const { return texts_[i]; }
    DateFields dateField(std::size_t i) const { return dates_[i]; }

  private:
    friend class QueryRun;
    std::vector<std::int32_t> longs_;
    std::vector<std::string_view> texts_;
    std::vector<DateFields> dates_;
};

// A query's outcome. Only Failed has been reported to the user; a result
// without rows is no failure and says nothing.
enum class QueryResult { Loaded, NoRows, Failed };

// How the user is told which row failed a field check, so that it can be
// mended in the database: its table and the fields that identify it, each
// under its column's name.
struct RowNaming {
    std::string_view table;
    std::vector<std::pair<std::string_view, std::size_t>> fields;  // column name, field index
};

// The statement that a query's fragments make.
std::string joinedSql(std::span<const std::string_view> fragments);

struct QueryDefinition {
    std::string_view caption;
    std::vector<std::string_view> sqlFragments;
    std::vector<FieldSpec> fields;
    RowNaming naming;
    std::function<void(const RowFields&)> onRow;
    std::function<void()> afterLastRow;  // may be empty
};

class QueryRunner {
  public:
    QueryRunner(SqlEngine& engine, Feedback& feedback) : engine_(engine), feedback_(feedback) {}
    // Loaded when every row has been read and the closing work done.
    QueryResult run(const QueryDefinition& query);

  private:
    SqlEngine& engine_;
    Feedback& feedback_;
};

}  // namespace sarvello
