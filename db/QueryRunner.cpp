#include "db/QueryRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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

QueryResult QueryRunner::run(const QueryDefinition& query) {
    // Memory runs out mostly while the rows are stored (a join that
    // multiplies them): whatever the query held is released on the way here.
    try {
        return runSteps(query);
    } catch (const std::bad_alloc&) {
        feedback_.showMessage(outOfMemoryMessage(query.caption), MessageCaption::Application,
                              MessageIcon::Error);
        return QueryResult::Failed;
    }
}

QueryResult QueryRunner::runSteps(const QueryDefinition& query) {
    feedback_.showStatus(query.caption);
    feedback_.setProgress(0);

    std::string sql;
    for (std::string_view fragment : query.sqlFragments) sql += fragment;

    auto fail = [&](std::string text, MessageIcon icon) {
        feedback_.showMessage(text, MessageCaption::Application, icon);
        return QueryResult::Failed;
    };

    std::unique_ptr<SqlStatement> statement;
    try {
        statement = engine_.define(sql);
    } catch (const EngineError& e) {
        return fail("Errore sintassi SQL\n\n" + sql + "\n\n" + e.what(), MessageIcon::Warning);
    }
    bool atRow = false;
    try {
        atRow = statement->open();
    } catch (const EngineError& e) {
        return fail("Errore estrazione Select SQL\n\n" + sql + "\n\n" + e.what(),
                    MessageIcon::Warning);
    }
    if (!atRow) return QueryResult::NoRows;

    // The snapshot was taken whole when it opened: counting it is free, and
    // it stays on its first row.
    std::int64_t total = 0;
    try {
        total = statement->countRows();
    } catch (const EngineError& e) {
        return fail("Errore lettura riga successiva\n\n" + sql + "\n\n" + e.what(),
                    MessageIcon::Error);
    }
    if (total < 1) total = 1;

    // One set of buffers for every row of the query.
    RowFields row;
    const std::size_t count = query.fields.size();
    row.longs_.assign(count, 0);
    row.texts_.resize(count);
    row.lengths_.assign(count, 0);
    row.dates_.assign(count, DateFields{-1, -1, -1});
    for (std::size_t i = 0; i < count; ++i)
        if (query.fields[i].kind == FieldKind::Text)
            row.texts_[i].assign(std::max<std::size_t>(query.fields[i].width, 1), '\0');

    // A field of the wrong kind ends the query, its row named apart.
    auto failField = [&](std::size_t i, std::string_view word) {
        const std::string text = kindMessage(i, word, sql);
        if (query.naming.fields.empty())
            feedback_.showMessage(text, MessageCaption::Application, MessageIcon::Error);
        else
            feedback_.showDetailedMessage(text, rowDescription(query.naming, *statement),
                                          MessageCaption::Application, MessageIcon::Error);
        return QueryResult::Failed;
    };

    std::int64_t rowNumber = 0;
    for (;;) {
        ++rowNumber;
        feedback_.setProgress(static_cast<int>(
            std::trunc(static_cast<double>(rowNumber) * 100.0 / static_cast<double>(total))));
        for (std::size_t i = 0; i < count; ++i) {
            const SqlStatement::Field& field = statement->field(static_cast<int>(i));
            const VariantType type = field.type;
            switch (query.fields[i].kind) {
                case FieldKind::Long:
                    if (type != VariantType::I4) return failField(i, "Non è un LONG");
                    row.longs_[i] = static_cast<std::int32_t>(field.integer);
                    break;
                case FieldKind::Text: {
                    if (type != VariantType::Bstr) return failField(i, "Non è un CHAR");
                    const std::string_view value = field.bytes;
                    // Up to the first zero byte, cut to the buffer less its terminator.
                    std::vector<char>& buffer = row.texts_[i];
                    std::size_t length = std::min(value.size(), buffer.size() - 1);
                    if (const void* zero = std::memchr(value.data(), 0, length))
                        length =
                            static_cast<std::size_t>(static_cast<const char*>(zero) - value.data());
                    std::memcpy(buffer.data(), value.data(), length);
                    buffer[length] = '\0';
                    row.lengths_[i] = length;
                    break;
                }
                case FieldKind::Date:
                    if (type != VariantType::Date) return failField(i, "Non è una data");
                    splitOleDate(field.real, row.dates_[i]);
                    break;
            }
        }
        query.onRow(row);
        bool more = false;
        try {
            more = statement->next();
        } catch (const EngineError& e) {
            return fail("Errore lettura riga successiva\n\n" + sql + "\n\n" + e.what(),
                        MessageIcon::Error);
        }
        if (!more) break;
    }
    statement.reset();
    if (query.afterLastRow) query.afterLastRow();
    return QueryResult::Loaded;
}

}  // namespace sarvello
