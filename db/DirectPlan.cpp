/*
 * Parses a SELECT into tokens and these into sources, outputs and conditions, giving up at the
 * first thing outside the accepted form, then answers it with nested loops helped by hash indexes.
 * make reads FROM before the result columns and WHERE, because column references resolve against
 * the sources, and prepareSources then gives each condition to the table at which it can be
 * tested. run loads and indexes the later tables, scans the first, and for each of its rows
 * descend binds one row per further table. The bound rows live in the sources, where valueOf reads
 * them for tests and results alike.
 */
#include "db/DirectPlan.h"

#include <cctype>
#include <cstring>
#include <optional>

namespace sarvello {
namespace {

// Bytes outside A to Z, those of accented letters included, pass unchanged, so only ASCII letters
// compare without case.
unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Serves keywords and names; unlike equalNoCase it compares every byte, zero bytes included.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(static_cast<unsigned char>(a[i])) !=
            foldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Equal texts under equalNoCase hash alike: the folded bytes up to the first
// zero byte, and the length.
std::uint64_t hashNoCase(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL ^ s.size();
    for (char c : s) {
        // "ab\0x" and "AB\0y" are equal under equalNoCase, so the bytes after the zero must not
        // reach the hash, or an index lookup would miss the match.
        if (c == 0) break;
        h = (h ^ foldAscii(static_cast<unsigned char>(c))) * 1099511628211ULL;
    }
    return h;
}

// Spreads the high bits into the low ones, because run and descend keep only the low bits as the
// bucket number. Unmixed, multiples of 4096 would all land in bucket 0 of a 16-bucket index.
std::uint64_t hashInteger(std::int64_t v) {
    auto x = static_cast<std::uint64_t>(v);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

// Decides what a column may be compared with: make accepts conditions on Integer and Text only,
// while columns of the other two classes can still be result columns.
enum class ColumnClass { Integer, Real, Text, Blob };

// A type not listed counts as Blob, so a condition on it leaves the statement without a plan.
ColumnClass classOf(JetType type) {
    switch (type) {
        case JetType::Boolean:
        case JetType::Byte:
        case JetType::Integer:
        case JetType::Long:
        case JetType::Complex:
            return ColumnClass::Integer;
        case JetType::Currency:
        case JetType::Single:
        case JetType::Double:
        case JetType::DateTime:
        case JetType::Decimal:
            return ColumnClass::Real;
        case JetType::Text:
        case JetType::Memo:
        case JetType::Guid:
            return ColumnClass::Text;
        default:
            return ColumnClass::Blob;
    }
}

// The statement's words, names, strings and the few signs the form allows.
struct Token {
    // A Word may be a keyword, a number or a bare name; a Name was quoted and so is never taken
    // for a keyword.
    enum class Type { Word, Name, String, Dot, Comma, Equals } type;
    std::string text;  // names and strings unquoted
};

// Gives nullopt for a sign outside the form, such as * or ( or -, and for an unclosed quote. The
// text a.b='x' becomes Word a, Dot, Word b, Equals, String x.
std::optional<std::vector<Token>> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // The casts here and below matter: the ctype functions are undefined for negative values,
        // which a plain char above 127 can be.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = i;
            while (i < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
                ++i;
            tokens.push_back({Token::Type::Word, std::string(sql.substr(start, i - start))});
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string text;
            for (++i;; ++i) {
                if (i >= sql.size()) return std::nullopt;
                if (sql[i] == close) {
                    // A doubled closing quote stands for one quote inside the text: 'l''ora' gives
                    // l'ora. Brackets have no such escape, so the first ] ends the name.
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i];
            }
            // A double-quoted word that names no column is a string to the
            // engine: such statements are left to it (see resolve).
            tokens.push_back(
                {c == '\'' ? Token::Type::String : Token::Type::Name, std::move(text)});
        } else if (c == '.' || c == ',' || c == '=') {
            tokens.push_back({c == '.'   ? Token::Type::Dot
                              : c == ',' ? Token::Type::Comma
                                         : Token::Type::Equals,
                              std::string(1, c)});
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

bool isWord(const Token& t, std::string_view keyword) {
    return t.type == Token::Type::Word && sameName(t.text, keyword);
}

// Keeps keywords from being read as names: in FROM t CROSS JOIN u, the word CROSS would otherwise
// become the alias of t.
bool isReserved(const Token& t) {
    for (std::string_view k :
         {"SELECT", "FROM",    "WHERE",  "AND",     "AS",     "CROSS",  "JOIN",      "OR",
          "NOT",    "ORDER",   "BY",     "IS",      "NULL",   "IN",     "LIKE",      "ON",
          "USING",  "LEFT",    "RIGHT",  "FULL",    "INNER",  "OUTER",  "NATURAL",   "INDEXED",
          "LIMIT",  "OFFSET",  "GROUP",  "HAVING",  "UNION",  "EXCEPT", "INTERSECT", "DISTINCT",
          "ALL",    "COLLATE", "ESCAPE", "BETWEEN", "EXISTS", "CASE",   "GLOB",      "REGEXP",
          "MATCH",  "WINDOW",  "VALUES", "WITH"})
        if (isWord(t, k)) return true;
    return false;
}

bool isIdentifier(const Token& t) {
    return (t.type == Token::Type::Word && !isReserved(t)) || t.type == Token::Type::Name;
}

bool isRowIdName(std::string_view name) {
    return sameName(name, "rowid") || sameName(name, "_rowid_") || sameName(name, "oid");
}

}  // namespace

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // At a shared zero byte the rest is ignored: "ab\0x" equals "AB\0y", though "ab" and
        // "ab\0" already differ in length.
        if (x == 0) return y == 0;
        if (foldAscii(x) != foldAscii(y)) return false;
    }
    return true;
}

// One table of the FROM list. The first table is never kept, so its values, texts and index stay
// empty and only its checks and run state serve.
struct DirectPlan::Source {
    JetTable* table;
    std::string reference;  // the alias, or the table's name
    // The columns the statement reads, and each one's slot in a kept row.
    std::vector<int> used;
    // Slots follow the order of first use: with used = {4, 1}, slotOf[4] is 0 and slotOf[1] is 1.
    std::vector<int> slotOf;  // by JET column index; -1 when not used
    // Kept rows (all but the first table): the values of the used columns,
    // row after row, with the row's index in storage order.
    std::vector<JetValue> values;
    // Its size is also the row count. When the statement uses no column of the table, values stays
    // empty, yet each row must still be visited.
    std::vector<std::uint32_t> storageIndex;
    // The kept values view into this string, so it must not change once run has set those views.
    std::string texts;  // the bytes of the kept texts
    // The index on the joining column: chains of kept rows, storage order.
    const Condition* key = nullptr;
    // Set together with key, whichever way round the equality was written; meaningless while key
    // is null.
    ColumnRef keyOwn{0, 0};    // the column of this table
    ColumnRef keyOther{0, 0};  // the column of an earlier table
    // heads gives the first row of a bucket, next the row after a given one, and -1 ends the
    // chain. If rows 2 and 5 share a bucket, its head is 2, next[2] is 5 and next[5] is -1.
    std::vector<std::int32_t> heads;
    std::vector<std::int32_t> next;
    // Conditions checked on each row once this table is bound.
    std::vector<const Condition*> checks;
    // Run state: the bound row.
    const JetValue* current = nullptr;
    // Counts from 1 in storage order. rowIdValue holds the same number as a JetValue, so that
    // valueOf can return a reference to it.
    std::int64_t currentRowId = 0;
    JetValue rowIdValue;
};

// Defined here because destroying the sources needs the complete Source type, which the header
// only declares.
DirectPlan::~DirectPlan() = default;

// A nullptr is an ordinary answer and not an error: it is also what a misspelt table or column
// gives. The plan keeps the pointers findTable returns, so those tables must remain valid as long
// as it runs.
std::unique_ptr<DirectPlan> DirectPlan::make(std::string_view select, JetFile& file) {
    const auto parsed = tokenize(select);
    if (!parsed) return nullptr;
    const std::vector<Token>& t = *parsed;
    std::unique_ptr<DirectPlan> plan(new DirectPlan);

    std::size_t i = 0;
    // Gives null past the end, so a statement cut short fails the next test instead of reading
    // beyond the tokens.
    auto at = [&](std::size_t k) -> const Token* { return k < t.size() ? &t[k] : nullptr; };
    if (!at(0) || !isWord(t[0], "SELECT")) return nullptr;
    std::size_t from = 0;
    for (std::size_t k = 1; k < t.size(); ++k)
        if (isWord(t[k], "FROM")) {
            from = k;
            break;
        }
    // from is still 0 when there is no FROM, and 1 when nothing stands between it and SELECT.
    if (from < 2) return nullptr;

    // FROM: table [[AS] alias], joined by CROSS JOIN.
    i = from + 1;
    for (;;) {
        const Token* name = at(i);
        if (!name || !isIdentifier(*name)) return nullptr;
        JetTable* table = file.findTable(name->text);
        if (!table) return nullptr;
        ++i;
        std::string reference = name->text;
        if (at(i) && isWord(t[i], "AS")) ++i;
        if (at(i) && isIdentifier(t[i])) reference = t[i++].text;
        // In SQLite a real column with one of these names hides the row id, so a table having one
        // gets no plan.
        for (const JetColumn& column : table->columns())
            if (isRowIdName(column.name)) return nullptr;
        // A table joined to itself needs distinct aliases, or a qualified column could mean either
        // source.
        for (const auto& s : plan->sources_)
            if (sameName(s->reference, reference)) return nullptr;
        auto source = std::make_unique<Source>();
        source->table = table;
        source->reference = std::move(reference);
        source->slotOf.assign(table->columns().size(), -1);
        plan->sources_.push_back(std::move(source));
        // CROSS JOIN makes SQLite keep the written nesting, which descend follows too. After a
        // comma or a plain JOIN the loop ends here and the WHERE test below returns nullptr.
        if (at(i) && isWord(t[i], "CROSS")) {
            if (!at(i + 1) || !isWord(t[i + 1], "JOIN")) return nullptr;
            i += 2;
            continue;
        }
        break;
    }
    const std::size_t whereAt = i;
    // ORDER BY, LIMIT and anything else after the tables ends the attempt; with no token left,
    // whereAt equals t.size() and there are no conditions.
    if (at(i) && !isWord(t[i], "WHERE")) return nullptr;

    // A column reference at k: [reference .] column; k moves past it.
    auto resolve = [&](std::size_t& k) -> std::optional<ColumnRef> {
        const Token* first = at(k);
        if (!first || !isIdentifier(*first)) return std::nullopt;
        int source = -1;
        std::string column = first->text;
        if (at(k + 1) && t[k + 1].type == Token::Type::Dot) {
            const Token* second = at(k + 2);
            if (!second || !isIdentifier(*second)) return std::nullopt;
            for (std::size_t s = 0; s < plan->sources_.size(); ++s)
                if (sameName(plan->sources_[s]->reference, first->text))
                    source = static_cast<int>(s);
            if (source < 0) return std::nullopt;
            column = second->text;
            k += 3;
            // The column -1 marks the row id for columnClass, prepareSources and valueOf, none of
            // which may use it as an index.
            if (isRowIdName(column)) return ColumnRef{source, -1};
        } else {
            k += 1;
            // A row id is accepted only with its table named, since every source has one.
            if (isRowIdName(column)) return std::nullopt;
        }
        ColumnRef found{-1, -1};
        int matches = 0;
        for (std::size_t s = 0; s < plan->sources_.size(); ++s) {
            if (source >= 0 && static_cast<int>(s) != source) continue;
            const auto& columns = plan->sources_[s]->table->columns();
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (sameName(columns[c].name, column)) {
                    found = {static_cast<int>(s), static_cast<int>(c)};
                    ++matches;
                }
        }
        // No match may be a mistaken name or a double-quoted string; two matches, such as ID
        // present in both tables, are ambiguous. Either way the engine decides.
        if (matches != 1) return std::nullopt;
        return found;
    };

    // The result columns: references, each with an optional alias.
    for (std::size_t k = 1; k < from;) {
        const auto ref = resolve(k);
        if (!ref) return nullptr;
        plan->outputs_.push_back(*ref);
        // The alias is checked and dropped, because run hands values over by position. An alias
        // without AS meets the comma test below and is refused.
        if (k < from && isWord(t[k], "AS")) {
            if (k + 1 >= from || !isIdentifier(t[k + 1])) return nullptr;
            k += 2;
        }
        if (k < from) {
            if (t[k].type != Token::Type::Comma) return nullptr;
            ++k;
            // A comma right before FROM has no column after it.
            if (k == from) return nullptr;
        }
    }

    // WHERE: equalities joined by AND.
    if (whereAt < t.size()) {
        std::size_t k = whereAt + 1;
        for (;;) {
            // Fills either ref or literal and moves k past it. The number 1.5 arrives as Word 1,
            // Dot, Word 5: the 1 is taken as a literal, and the Dot then fails the test for = or
            // AND.
            auto operand = [&](std::optional<ColumnRef>& ref, const Token*& literal) {
                literal = nullptr;
                const Token* token = at(k);
                if (!token) return false;
                if (token->type == Token::Type::String ||
                    (token->type == Token::Type::Word &&
                     std::isdigit(static_cast<unsigned char>(token->text[0])))) {
                    literal = token;
                    ++k;
                    return true;
                }
                ref = resolve(k);
                return ref.has_value();
            };
            std::optional<ColumnRef> left, right;
            const Token* leftLiteral = nullptr;
            const Token* rightLiteral = nullptr;
            if (!operand(left, leftLiteral)) return nullptr;
            if (!at(k) || t[k].type != Token::Type::Equals) return nullptr;
            ++k;
            if (!operand(right, rightLiteral)) return nullptr;
            if (leftLiteral && rightLiteral) return nullptr;

            auto columnClass = [&](const ColumnRef& r) {
                // Row ids compare as integers, so they can be joined to integer columns.
                if (r.column < 0) return ColumnClass::Integer;
                return classOf(plan->sources_[r.source]->table->columns()[r.column].type);
            };
            Condition condition{};
            if (leftLiteral || rightLiteral) {
                // The column always goes to the left, so 5 = a.x and a.x = 5 give the same
                // condition and holds needs one literal case.
                const ColumnRef column = left ? *left : *right;
                const Token& literal = leftLiteral ? *leftLiteral : *rightLiteral;
                condition.left = column;
                condition.literal = true;
                const ColumnClass cls = columnClass(column);
                if (literal.type == Token::Type::String && cls == ColumnClass::Text) {
                    condition.kind = Condition::Kind::NoCase;
                    condition.text = literal.text;
                } else if (literal.type == Token::Type::Word && cls == ColumnClass::Integer) {
                    // Any number of 18 digits fits in 64 bits, whose largest value has 19, so
                    // std::stoll below cannot overflow and throw.
                    if (literal.text.size() > 18) return nullptr;
                    // A word such as 0x1F starts with a digit but is not a plain decimal number.
                    for (char c : literal.text)
                        if (!std::isdigit(static_cast<unsigned char>(c))) return nullptr;
                    condition.kind = Condition::Kind::Integer;
                    condition.integer = std::stoll(literal.text);
                } else {
                    // Other pairs, such as a text column with a number, would need a conversion
                    // that the plan's comparisons do not make.
                    return nullptr;
                }
            } else {
                const ColumnClass a = columnClass(*left), b = columnClass(*right);
                if (a != b || (a != ColumnClass::Integer && a != ColumnClass::Text)) return nullptr;
                condition.kind =
                    a == ColumnClass::Integer ? Condition::Kind::Integer : Condition::Kind::NoCase;
                condition.left = *left;
                condition.right = *right;
            }
            plan->conditions_.push_back(std::move(condition));
            if (k == t.size()) break;
            if (!isWord(t[k], "AND")) return nullptr;
            ++k;
        }
    }
    // Must wait until conditions_ is complete: the sources will hold pointers into that vector,
    // and a later push_back could move its elements.
    plan->prepareSources();
    return plan;
}

// Gives slots to the columns used and shares out the conditions. It runs once per plan, as a
// second call would add the checks again.
void DirectPlan::prepareSources() {
    auto use = [&](const ColumnRef& ref) {
        if (ref.column < 0) return;
        Source& s = *sources_[ref.source];
        if (s.slotOf[ref.column] >= 0) return;
        s.slotOf[ref.column] = static_cast<int>(s.used.size());
        s.used.push_back(ref.column);
    };
    for (const ColumnRef& ref : outputs_) use(ref);
    for (const Condition& c : conditions_) {
        use(c.left);
        // For a literal condition right is still {0, 0}, which would wrongly mark column 0 of the
        // first table as used.
        if (!c.literal) use(c.right);
    }
    // Each condition is checked once the later of its tables is bound; the
    // first equality of a table with an earlier one becomes its index.
    for (const Condition& c : conditions_) {
        // For an equality between sources 0 and 2 this is 2, where both rows are bound; a literal
        // condition is tested at its own table.
        const int last = c.literal ? c.left.source : std::max(c.left.source, c.right.source);
        Source& s = *sources_[last];
        const bool joins = !c.literal && c.left.source != c.right.source;
        // With b.ID = a.ID AND b.N = a.N, the first becomes the index of b and the second an
        // ordinary check. An equality within one table is always a check.
        if (joins && last > 0 && s.key == nullptr) {
            s.key = &c;
            s.keyOwn = c.left.source == last ? c.left : c.right;
            s.keyOther = c.left.source == last ? c.right : c.left;
            continue;
        }
        s.checks.push_back(&c);
    }
}

// The source must have a bound row. The first table's row is the scan's full vector, indexed by
// JET column; the others hold used columns only and go through slotOf.
const JetValue& DirectPlan::valueOf(const ColumnRef& ref) const {
    const Source& s = *sources_[ref.source];
    if (ref.column < 0) return s.rowIdValue;
    return ref.source == 0 ? s.current[ref.column] : s.current[s.slotOf[ref.column]];
}

namespace {

// Values of any other kind match nothing, not even each other, so a row without a value in the
// joining column joins no row, as with NULL in SQL.
bool equalValues(DirectPlan::Condition::Kind kind, const JetValue& a, const JetValue& b) {
    if (kind == DirectPlan::Condition::Kind::Integer)
        return a.kind == JetValue::Kind::Integer && b.kind == JetValue::Kind::Integer &&
               a.integer == b.integer;
    return a.kind == JetValue::Kind::Text && b.kind == JetValue::Kind::Text &&
           equalNoCase(a.bytes, b.bytes);
}

bool equalLiteral(const DirectPlan::Condition& c, const JetValue& v) {
    if (c.kind == DirectPlan::Condition::Kind::Integer)
        return v.kind == JetValue::Kind::Integer && v.integer == c.integer;
    return v.kind == JetValue::Kind::Text && equalNoCase(v.bytes, c.text);
}

}  // namespace

bool DirectPlan::holds(const Condition& c) const {
    if (c.literal) return equalLiteral(c, valueOf(c.left));
    return equalValues(c.kind, valueOf(c.left), valueOf(c.right));
}

void DirectPlan::run(std::size_t columns,
                     const std::function<void(std::span<const JetValue* const>)>& row) {
    // Asking for fewer columns shortens the rows handed over but changes neither the joins nor the
    // conditions.
    columns_ = std::min(columns, outputs_.size());
    // The function is borrowed, and row_ is reused for each result, so the callback must not run
    // this same plan again.
    emit_ = &row;
    row_.assign(columns_, nullptr);
    // Every table after the first is read whole before the first is scanned:
    // the scans share the file's page buffer.
    for (std::size_t n = 1; n < sources_.size(); ++n) {
        Source& s = *sources_[n];
        // Emptied so that the plan can run again, which ends the validity of values kept from the
        // previous run.
        s.values.clear();
        s.storageIndex.clear();
        s.texts.clear();
        // Offsets rather than views, because texts may move its bytes each time it grows.
        std::vector<std::size_t> textAt;  // offsets into texts, one per kept value
        std::uint32_t index = 0;
        s.table->scan([&](const std::vector<JetValue>& values) {
            const std::uint32_t storage = index++;
            for (int column : s.used) {
                JetValue v = values[column];
                if (v.kind == JetValue::Kind::Text || v.kind == JetValue::Kind::Blob) {
                    textAt.push_back(s.texts.size());
                    s.texts.append(v.bytes);
                    v.bytes = std::string_view();
                    // The length waits in integer, unused by texts and blobs, until the pass after
                    // the scan builds the view and sets it back to 0.
                    v.integer = static_cast<std::int64_t>(values[column].bytes.size());
                } else {
                    textAt.push_back(std::string::npos);
                }
                // Values are added in the order of used, so slot n of row r is at r * width + n.
                s.values.push_back(v);
            }
            s.storageIndex.push_back(storage);
        });
        // Only now has texts stopped growing, so views into it will hold.
        for (std::size_t k = 0; k < s.values.size(); ++k) {
            JetValue& v = s.values[k];
            if (textAt[k] == std::string::npos) continue;
            v.bytes =
                std::string_view(s.texts.data() + textAt[k], static_cast<std::size_t>(v.integer));
            v.integer = 0;
        }
        if (s.key) {
            const std::size_t rows = s.storageIndex.size();
            // A power of two, so that a mask can replace a remainder, and at least twice the rows
            // to keep chains short: 100 rows give 256 buckets and the mask 255.
            std::size_t buckets = 16;
            while (buckets < rows * 2) buckets *= 2;
            s.heads.assign(buckets, -1);
            s.next.assign(rows, -1);
            const std::size_t width = s.used.size();
            // A joining row id has no slot; its value is worked out from the storage index.
            const int slot = s.keyOwn.column < 0 ? -1 : s.slotOf[s.keyOwn.column];
            // Backwards, so that each chain lists its rows in storage order.
            for (std::size_t r = rows; r-- > 0;) {
                std::uint64_t h;
                if (slot < 0) {
                    // Row ids start at 1, so the first stored row is hashed as 1, the number visit
                    // later gives it.
                    h = hashInteger(static_cast<std::int64_t>(s.storageIndex[r]) + 1);
                } else {
                    const JetValue& v = s.values[r * width + static_cast<std::size_t>(slot)];
                    if (s.key->kind == Condition::Kind::Integer) {
                        // A row left out of the chains is never visited, which agrees with
                        // equalValues refusing its value.
                        if (v.kind != JetValue::Kind::Integer) continue;
                        h = hashInteger(v.integer);
                    } else {
                        if (v.kind != JetValue::Kind::Text) continue;
                        h = hashNoCase(v.bytes);
                    }
                }
                const std::size_t b = h & (buckets - 1);
                s.next[r] = s.heads[b];
                s.heads[b] = static_cast<std::int32_t>(r);
            }
        }
    }
    Source& outer = *sources_[0];
    std::int64_t rowId = 0;
    outer.table->scan([&](const std::vector<JetValue>& values) {
        outer.current = values.data();
        // Counted before the checks: if the first two rows are rejected, the third still has row
        // id 3.
        outer.currentRowId = ++rowId;
        outer.rowIdValue.kind = JetValue::Kind::Integer;
        outer.rowIdValue.integer = rowId;
        for (const Condition* c : outer.checks)
            if (!holds(*c)) return;
        descend(1);
    });
}

// Binds a row of source n and calls itself for the next; past the last source, the bound rows make
// up one result. With a single table, descend(1) emits at once.
void DirectPlan::descend(std::size_t n) {
    if (n == sources_.size()) {
        // These are pointers, not copies. Those to the first table's row or to a row id refer to
        // storage that the next bound row replaces, hence the limits of keepsValues.
        for (std::size_t k = 0; k < columns_; ++k) row_[k] = &valueOf(outputs_[k]);
        (*emit_)(std::span<const JetValue* const>(row_.data(), row_.size()));
        return;
    }
    Source& s = *sources_[n];
    const std::size_t width = s.used.size();
    auto visit = [&](std::size_t r) {
        s.current = s.values.data() + r * width;
        s.currentRowId = static_cast<std::int64_t>(s.storageIndex[r]) + 1;
        s.rowIdValue.kind = JetValue::Kind::Integer;
        s.rowIdValue.integer = s.currentRowId;
        // Different keys can share a bucket, so the real values are compared too. The row must be
        // bound first, since valueOf(keyOwn) reads it.
        if (s.key && !equalValues(s.key->kind, valueOf(s.keyOwn), valueOf(s.keyOther))) return;
        for (const Condition* c : s.checks)
            if (!holds(*c)) return;
        descend(n + 1);
    };
    // Without an equality to an earlier table every kept row is tried, for each combination of
    // rows above it.
    if (!s.key) {
        for (std::size_t r = 0; r < s.storageIndex.size(); ++r) visit(r);
        return;
    }
    // keyOther belongs to an earlier source, so its row is already bound. The hash must be the one
    // run used to build the index.
    const JetValue& probe = valueOf(s.keyOther);
    std::uint64_t h;
    if (s.key->kind == Condition::Kind::Integer) {
        if (probe.kind != JetValue::Kind::Integer) return;
        h = hashInteger(probe.integer);
    } else {
        if (probe.kind != JetValue::Kind::Text) return;
        h = hashNoCase(probe.bytes);
    }
    // There are at least 16 buckets, so the mask holds for an empty table as well; its heads are
    // all -1 and nothing is visited.
    for (std::int32_t r = s.heads[h & (s.heads.size() - 1)]; r >= 0; r = s.next[r])
        visit(static_cast<std::size_t>(r));
}

}  // namespace sarvello
