#include "db/QueryRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "db/SqlEngine.h"
#include "model/TrainRecord.h"
#include "platform/OutOfMemory.h"
#include "platform/Text1252.h"

namespace sarvello {
namespace {

// Day numbers of 1 January 100 and of 31 December 9999 (the last one whole).
constexpr double FIRST_DAY = -657434.0;
constexpr double AFTER_LAST_DAY = 2958466.0;
// 30 December 1899 counted from 1 January 1970.
constexpr int OLE_EPOCH = -25569;

std::string kindMessage(std::size_t index, std::string_view word, std::string_view sql) {
    return "Errore campo (#" + std::to_string(index) + ") " + std::string(word) + "\n\n" +
           std::string(sql) + "\n\n";
}

// A field's value as the user would look for it in the database, whatever
// its kind: a failing row is named even by the field that failed.
std::string shownValue(const SqlStatement::Field& field) {
    if (field.type == VariantType::Bstr) {
        // A key is short; a long text is cut where it is shown whole enough.
        constexpr std::size_t SHOWN = 80;
        if (field.bytes.size() <= SHOWN) return "\"" + toUtf8(field.bytes) + "\"";
        return "\"" + toUtf8(field.bytes.substr(0, SHOWN)) + "...\"";
    }
    return fieldValue(field).plain();
}

std::string rowDescription(const RowNaming& naming, SqlStatement& statement) {
    std::string text = "Riga della tabella " + std::string(naming.table) + ":";
    const char* separator = " ";
    for (const auto& [column, index] : naming.fields) {
        text += separator + std::string(column) + " " +
                shownValue(statement.field(static_cast<int>(index)));
        separator = ", ";
    }
    return text;
}

}  // namespace

std::string joinedSql(std::span<const std::string_view> fragments) {
    std::string sql;
    for (std::string_view fragment : fragments) sql += fragment;
    return sql;
}

bool splitOleDate(double value, DateFields& out) {
    // The whole part is the day, whatever the sign; the fraction is the time of day.
    const double whole = std::trunc(value);
    if (!(whole >= FIRST_DAY && whole < AFTER_LAST_DAY)) {
        out = {-1, -1, -1};
        return false;
    }
    const auto day = static_cast<int>(whole);
    const std::chrono::year_month_day ymd{
        std::chrono::sys_days{std::chrono::days{day + OLE_EPOCH}}};
    out = {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
           static_cast<int>(static_cast<unsigned>(ymd.day()))};
    return true;
}

ReportValue fieldValue(const SqlStatement::Field& field) {
    switch (field.type) {
        case VariantType::Null:
            return {};
        case VariantType::UI1:
        case VariantType::I2:
        case VariantType::I4:
        case VariantType::I8:
        case VariantType::Bool:
            return ReportValue::of(field.integer);
        case VariantType::Date: {
            DateFields date{-1, -1, -1};
            if (!splitOleDate(field.real, date)) return ReportValue::of("data non valida");
            return ReportValue::of(validityText(date.year, date.month, date.day));
        }
        case VariantType::Bstr:
            return ReportValue::of(field.bytes);
        case VariantType::R4:
        case VariantType::R8:
        case VariantType::Cy: {
            char text[32];
            std::snprintf(text, sizeof text, "%.15g", field.real);
            return ReportValue::of(std::string_view(text));
        }
        case VariantType::Binary:
            break;
    }
    return ReportValue::of("dati binari");
}

// One run of a query through the frame's steps. Each step that fails shows
// its message and gives the query's result; the next step runs only after
// one that succeeded.
class QueryRun {
  public:
    QueryRun(SqlEngine& engine, Feedback& feedback, const QueryDefinition& query)
        : engine_(engine), feedback_(feedback), query_(query), sql_(joinedSql(query.sqlFragments)) {}

    QueryResult steps() {
        feedback_.showStatus(query_.caption);
        feedback_.setProgress(0);
        if (auto ended = defineAndOpen()) return *ended;
        if (auto ended = countRows()) return *ended;
        prepareFields();
        if (auto ended = readRows()) return *ended;
        statement_.reset();
        if (query_.afterLastRow) query_.afterLastRow();
        return QueryResult::Loaded;
    }

  private:
    using Ended = std::optional<QueryResult>;

    Ended fail(const std::string& text, MessageIcon icon) {
        feedback_.showMessage(text, MessageCaption::Application, icon);
        return QueryResult::Failed;
    }
    Ended failWithSql(std::string_view opening, const EngineError& e, MessageIcon icon) {
        return fail(std::string(opening) + "\n\n" + sql_ + "\n\n" + e.what(), icon);
    }

    // The query definition, then the snapshot on its first row.
    Ended defineAndOpen() {
        try {
            statement_ = engine_.define(sql_);
        } catch (const EngineError& e) {
            return failWithSql("Errore sintassi SQL", e, MessageIcon::Warning);
        }
        try {
            if (!statement_->open()) return QueryResult::NoRows;
        } catch (const EngineError& e) {
            return failWithSql("Errore estrazione Select SQL", e, MessageIcon::Warning);
        }
        return std::nullopt;
    }

    // The snapshot was taken whole when it opened: counting it is free, and
    // it stays on its first row.
    Ended countRows() {
        try {
            total_ = std::max<std::int64_t>(statement_->countRows(), 1);
        } catch (const EngineError& e) {
            return failWithSql("Errore lettura riga successiva", e, MessageIcon::Error);
        }
        return std::nullopt;
    }

    // One set of fields for every row of the query.
    void prepareFields() {
        const std::size_t count = query_.fields.size();
        row_.longs_.assign(count, 0);
        row_.texts_.assign(count, {});
        row_.dates_.assign(count, DateFields{-1, -1, -1});
        lastDates_.assign(count, std::numeric_limits<double>::quiet_NaN());
    }

    Ended readRows() {
        for (std::int64_t rowNumber = 1;; ++rowNumber) {
            feedback_.setProgress(static_cast<int>(
                std::trunc(static_cast<double>(rowNumber) * 100.0 / static_cast<double>(total_))));
            if (auto ended = readFields()) return *ended;
            query_.onRow(row_);
            try {
                if (!statement_->next()) return std::nullopt;
            } catch (const EngineError& e) {
                return failWithSql("Errore lettura riga successiva", e, MessageIcon::Error);
            }
        }
    }

    // Each field with its kind checked, in column order: the first of the
    // wrong kind ends the query.
    Ended readFields() {
        const std::span<const SqlStatement::Field> fields = statement_->fields();
        for (std::size_t i = 0; i < query_.fields.size(); ++i) {
            const SqlStatement::Field& field = fields[i];
            switch (query_.fields[i].kind) {
                case FieldKind::Long:
                    if (field.type != VariantType::I4) return failField(i, "Non è un LONG");
                    row_.longs_[i] = static_cast<std::int32_t>(field.integer);
                    break;
                case FieldKind::Text:
                    if (field.type != VariantType::Bstr) return failField(i, "Non è un CHAR");
                    row_.texts_[i] = bufferedText(field.bytes, query_.fields[i].width);
                    break;
                case FieldKind::Date:
                    if (field.type != VariantType::Date) return failField(i, "Non è una data");
                    // The rows of one train come together, with its dates.
                    if (!(field.real == lastDates_[i])) {
                        splitOleDate(field.real, row_.dates_[i]);
                        lastDates_[i] = field.real;
                    }
                    break;
            }
        }
        return std::nullopt;
    }

    // A text as a buffer of that width holds it: up to the first zero byte,
    // cut to the buffer less its terminator.
    static std::string_view bufferedText(std::string_view value, std::size_t width) {
        const std::size_t length = std::min(value.size(), std::max<std::size_t>(width, 1) - 1);
        const void* zero = std::memchr(value.data(), 0, length);
        return value.substr(0, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                               value.data())
                                    : length);
    }

    // A field of the wrong kind ends the query, its row named apart.
    Ended failField(std::size_t i, std::string_view word) {
        const std::string text = kindMessage(i, word, sql_);
        if (query_.naming.fields.empty())
            feedback_.showMessage(text, MessageCaption::Application, MessageIcon::Error);
        else
            feedback_.showDetailedMessage(text, rowDescription(query_.naming, *statement_),
                                          MessageCaption::Application, MessageIcon::Error);
        return QueryResult::Failed;
    }

    SqlEngine& engine_;
    Feedback& feedback_;
    const QueryDefinition& query_;
    std::string sql_;
    std::unique_ptr<SqlStatement> statement_;
    std::int64_t total_ = 1;
    RowFields row_;
    std::vector<double> lastDates_;  // the value each date field was split from
};

QueryResult QueryRunner::run(const QueryDefinition& query) {
    // Memory runs out mostly while the rows are stored (a join that
    // multiplies them): whatever the query held is released on the way here.
    try {
        return QueryRun(engine_, feedback_, query).steps();
    } catch (const std::bad_alloc&) {
        feedback_.showMessage(outOfMemoryMessage(query.caption), MessageCaption::Application,
                              MessageIcon::Error);
        return QueryResult::Failed;
    }
}

}  // namespace sarvello
