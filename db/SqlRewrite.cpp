/*
 * Turns a plain SELECT into one that joins its tables in the order written and returns, behind the
 * result columns, the sort terms it lacks and its tables' row ids. The text is cut into tokens
 * carrying offsets and parenthesis depth; the steps of a Rewrite object work on positions in that
 * token list and copy the query's own spelling into the output. The steps share the object's
 * fields and run in the order rewriteForEngine calls them, since sort keys are numbered after the
 * columns gathered before them. When a step cannot take the statement, a text whose ordering is
 * left to the engine is handed back.
 */
#include "db/SqlRewrite.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace sarvello {
namespace {

// A piece of the statement as the half-open range [begin, end) of offsets into its text, quotes
// included. Word also covers numbers, so 1.5 is three tokens: Word, Other, Word. String is text in
// single quotes; Quoted is a name in double quotes, backticks or brackets.
struct Token {
    enum class Type { Word, Quoted, String, Comma, Open, Close, Other } type;
    std::size_t begin;
    std::size_t end;
    int depth;  // parentheses around the token
};

// Gives nothing for an unclosed quote or for parentheses that do not balance at the end; the
// caller then passes the text on unchanged.
std::optional<std::vector<Token>> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    int depth = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            while (i < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
                ++i;
            tokens.push_back({Token::Type::Word, start, i, depth});
            continue;
        }
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // Only a bracket closes with a different character, and it has no doubled form: a
            // bracketed name ends at its first ], while 'it''s' stays one String.
            const char close = c == '[' ? ']' : c;
            ++i;
            for (;;) {
                if (i >= sql.size()) return std::nullopt;
                if (sql[i] == close) {
                    // A doubled quote stands for itself inside the quotes.
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back(
                {c == '\'' ? Token::Type::String : Token::Type::Quoted, start, i, depth});
            continue;
        }
        ++i;
        if (c == ',') {
            tokens.push_back({Token::Type::Comma, start, i, depth});
        } else if (c == '(') {
            // Both parentheses carry the depth outside them: in f(a, b) the tokens f, ( and ) have
            // depth 0 and a, the comma and b have depth 1. Testing for depth 0 therefore skips
            // what is inside but still sees the parentheses.
            tokens.push_back({Token::Type::Open, start, i, depth++});
        } else if (c == ')') {
            tokens.push_back({Token::Type::Close, start, i, --depth});
        } else {
            tokens.push_back({Token::Type::Other, start, i, depth});
        }
    }
    if (depth != 0) return std::nullopt;
    return tokens;
}

// The keyword must be given in capitals, as only the statement's side is upper-cased. A quoted
// name never matches, so a column written [Order] is not taken for a clause.
bool isKeyword(std::string_view sql, const Token& t, std::string_view keyword) {
    if (t.type != Token::Type::Word || t.end - t.begin != keyword.size()) return false;
    for (std::size_t k = 0; k < keyword.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(sql[t.begin + k])) != keyword[k]) return false;
    return true;
}

std::string_view text(std::string_view sql, const Token& first, const Token& last) {
    return sql.substr(first.begin, last.end - first.begin);
}

// Tokens first..last (inclusive) as one upper-cased text with single blanks.
std::string normalized(std::string_view sql, const std::vector<Token>& tokens, std::size_t first,
                       std::size_t last) {
    // Blanks go between tokens whatever the spacing was, so a.x and A . X both become "A . X" and
    // count as the same term.
    std::string out;
    for (std::size_t i = first; i <= last; ++i) {
        if (!out.empty()) out += ' ';
        for (char c : sql.substr(tokens[i].begin, tokens[i].end - tokens[i].begin))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Token ranges [first, last] of the comma-separated parts of tokens[begin, end).
std::vector<std::pair<std::size_t, std::size_t>> splitOnCommas(const std::vector<Token>& tokens,
                                                               std::size_t begin, std::size_t end) {
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t start = begin;
    // The loop runs one step past the last token so that the end closes the final part as a comma
    // would. Commas inside parentheses do not split: f(a, b), c gives two parts.
    for (std::size_t i = begin; i <= end; ++i) {
        if (i < end && !(tokens[i].type == Token::Type::Comma && tokens[i].depth == 0)) continue;
        // One empty part, or an empty range, empties the whole answer, so callers test for an
        // empty result and not for single bad parts.
        if (i == start) return {};  // an empty part
        parts.emplace_back(start, i - 1);
        start = i + 1;
    }
    return parts;
}

}  // namespace

namespace {

// The statement's top-level clauses, as token positions (0: absent).
struct Clauses {
    // Zero can stand for absent because token 0 has to be SELECT, so no clause is ever found
    // there.
    std::size_t from = 0;
    std::size_t where = 0;
    std::size_t order = 0;
};

// The FROM list: each table as written, and the name its columns go by.
struct FromList {
    std::vector<std::string> items;
    std::vector<std::string> references;
};

// The rewrite of one statement in the simple form, step by step; each step
// that finds the statement outside the form says so by its empty answer.
class Rewrite {
  public:
    Rewrite(std::string_view sql, const std::vector<Token>& tokens) : sql_(sql), tokens_(tokens) {}

    // The positions of FROM, WHERE and ORDER BY, when the statement is a
    // plain SELECT with a FROM list and no clause the snapshot cannot take.
    std::optional<Clauses> clauses() const {
        if (!isKeyword(sql_, tokens_.front(), "SELECT")) return std::nullopt;
        Clauses c;
        for (std::size_t i = 1; i < tokens_.size(); ++i) {
            const Token& t = tokens_[i];
            // Whatever stands inside parentheses belongs to an expression or a subquery; its own
            // FROM, WHERE or ORDER must not be taken for the statement's.
            if (t.depth != 0) continue;
            if (isUnsupported(t)) return std::nullopt;
            if (t.type == Token::Type::Open && c.from != 0 && c.where == 0)
                return std::nullopt;  // a subquery in the FROM list
            if (isKeyword(sql_, t, "FROM") && c.from == 0) {
                c.from = i;
            } else if (isKeyword(sql_, t, "WHERE") && c.from != 0 && c.where == 0 && c.order == 0) {
                c.where = i;
            } else if (isKeyword(sql_, t, "ORDER") && c.from != 0 && c.order == 0) {
                if (i + 1 >= tokens_.size() || !isKeyword(sql_, tokens_[i + 1], "BY"))
                    return std::nullopt;
                c.order = i;
            }
        }
        // FROM at position 1 means an empty select list and 0 means no FROM; the second test
        // catches a FROM with no table after it.
        if (c.from <= 1 || fromEnd(c) == c.from + 1) return std::nullopt;
        // The terms start two tokens after ORDER, past BY, and there must be at least one.
        if (c.order && c.order + 2 >= tokens_.size()) return std::nullopt;
        return c;
    }

    // The FROM list's tables: "table", "table alias" or "table AS alias".
    std::optional<FromList> fromList(const Clauses& c) const {
        FromList list;
        for (const auto& [first, last] : splitOnCommas(tokens_, c.from + 1, fromEnd(c))) {
            // One token is a bare table and two are a table with its alias; three are taken only
            // with AS in the middle, so a dotted name such as d.t is turned down.
            const std::size_t count = last - first + 1;
            const Token& name = tokens_[first];
            if (!isName(name)) return std::nullopt;
            const Token* alias = nullptr;
            if (count == 2)
                alias = &tokens_[first + 1];
            else if (count == 3 && isKeyword(sql_, tokens_[first + 1], "AS"))
                alias = &tokens_[first + 2];
            else if (count != 1)
                return std::nullopt;
            if (alias && !isName(*alias)) return std::nullopt;
            list.items.emplace_back(text(sql_, name, tokens_[last]));
            // An alias hides the table's own name in SQL, so the row id has to be asked for
            // through the alias when there is one.
            list.references.emplace_back(alias ? text(sql_, *alias, *alias)
                                               : text(sql_, name, name));
        }
        if (list.items.empty()) return std::nullopt;
        return list;
    }

    // The statement with the engine's loops in the FROM list's order.
    void joinInOrder(const Clauses& c, const FromList& list) {
        // For FROM t a, u this builds "t a CROSS JOIN u" and the row ids "a._rowid_, u._rowid_",
        // outermost table first.
        for (std::size_t k = 0; k < list.items.size(); ++k)
            joined_ += (k ? " CROSS JOIN " : "") + list.items[k];
        for (std::size_t k = 0; k < list.references.size(); ++k)
            rowIds_ += (k ? ", " : "") + list.references[k] + "._rowid_";
        selectList_ = text(sql_, tokens_[1], tokens_[c.from - 1]);
        // The filter keeps its WHERE and a leading blank, so it can be appended directly to the
        // join and is simply empty without a WHERE.
        if (c.where)
            filter_ = " " + std::string(text(sql_, tokens_[c.where],
                                             tokens_[(c.order ? c.order : tokens_.size()) - 1]));
        const std::string ordering =
            c.order ? std::string(text(sql_, tokens_[c.order + 2], tokens_.back())) : std::string();
        // Built before the sort terms are examined, because it is the fallback when one of them is
        // refused. Ordinals in the copied ORDER BY stay valid, since the select list is unchanged.
        out_.engineOrdered = "SELECT " + selectList_ + " FROM " + joined_ + filter_ + " ORDER BY " +
                             (ordering.empty() ? rowIds_ : ordering + ", " + rowIds_);
    }

    // The text of each result column, and its form for matching ORDER BY terms.
    bool resultColumns(const Clauses& c) {
        const auto columns = splitOnCommas(tokens_, 1, c.from);
        if (columns.empty()) return false;
        for (const auto& [first, last] : columns) {
            out_.columnSql.emplace_back(text(sql_, tokens_[first], tokens_[last]));
            // A column with AS is known to the sort by its alias alone: a + b AS total matches
            // ORDER BY total, while ORDER BY a + b gets a hidden column.
            const bool aliased = last >= first + 2 && isKeyword(sql_, tokens_[last - 1], "AS");
            columnTexts_.push_back(aliased ? normalized(sql_, tokens_, last, last)
                                           : normalized(sql_, tokens_, first, last));
        }
        return true;
    }

    // The ORDER BY terms as keys on result columns: a term equal to a result
    // column (or its ordinal) uses it; any other becomes a hidden column.
    // False for a term the snapshot's sort cannot take.
    bool orderKeys(const Clauses& c) {
        if (!c.order) return true;
        for (auto [first, last] : splitOnCommas(tokens_, c.order + 2, tokens_.size())) {
            bool descending = false;
            // The direction is cut off before matching, so that x DESC finds the result column x;
            // a term made of the direction alone is refused.
            if (isKeyword(sql_, tokens_[last], "DESC") || isKeyword(sql_, tokens_[last], "ASC")) {
                descending = isKeyword(sql_, tokens_[last], "DESC");
                if (last == first) return false;
                --last;
            }
            // Scanned after the direction is removed, so x COLLATE NOCASE DESC is caught too. Keys
            // already stored do no harm, as the caller then returns a fresh EngineSql.
            for (std::size_t i = first; i <= last; ++i)
                if (isKeyword(sql_, tokens_[i], "COLLATE") || isKeyword(sql_, tokens_[i], "NULLS"))
                    return false;
            const std::optional<int> column = keyColumn(first, last);
            if (!column) return false;
            out_.keys.push_back({*column, descending});
        }
        return true;
    }

    // The statement the engine runs: the result columns, the hidden keys,
    // then the row ids.
    EngineSql finish(const FromList& list) {
        // Row ids follow the result columns and hidden keys, all counted in columnTexts_: with two
        // result columns, one hidden key and two tables they are columns 3 and 4. This must match
        // the order in which hidden_ grows.
        for (std::size_t k = 0; k < list.references.size(); ++k) {
            hidden_ += ", " + list.references[k] + "._rowid_";
            out_.columnSql.push_back(list.references[k] + "._rowid_");
            out_.rowIds.push_back({static_cast<int>(columnTexts_.size() + k), false});
        }
        out_.fromSql = " FROM " + joined_ + filter_;
        out_.select = "SELECT " + selectList_ + hidden_ + out_.fromSql;
        if (out_.keys.empty()) out_.engineOrdered.clear();
        // Moves the result out, so this is the last call on the object.
        return std::move(out_);
    }

    const std::string& engineOrdered() const { return out_.engineOrdered; }

    // The WHERE's terms, when each is "name.column = name.column" and they
    // are joined by AND; none for no WHERE.
    void equalities(const Clauses& c) {
        // Collected aside and stored only at the end: an early return leaves equalities without a
        // value, which differs from the empty list stored when there is no WHERE.
        std::vector<ColumnEquality> terms;
        if (c.where) {
            const std::size_t end = c.order ? c.order : tokens_.size();
            // A term is seven tokens (a . x = b . y) and AND is the eighth. With WHERE at position
            // 7 the first term is 8 to 14, AND is 15 and the next term starts at 16.
            for (std::size_t i = c.where + 1;; i += 8) {
                // The length test comes first because isSymbol does not check its index. An
                // operator like >= is two tokens and fails the test for = in the fourth place.
                if (i + 7 > end || !isSymbol(i + 1, '.') || !isSymbol(i + 3, '=') ||
                    !isSymbol(i + 5, '.'))
                    return;
                // Numbers are Words too, so a.x = 1.5 has the very shape of two qualified columns;
                // the leading digit tells it apart.
                for (std::size_t w : {i, i + 2, i + 4, i + 6})
                    if (tokens_[w].type != Token::Type::Word ||
                        isKeyword(sql_, tokens_[w], "AND") ||
                        std::isdigit(static_cast<unsigned char>(sql_[tokens_[w].begin])))
                        return;
                terms.push_back({word(i), word(i + 2), word(i + 4), word(i + 6)});
                if (i + 7 == end) break;
                if (!isKeyword(sql_, tokens_[i + 7], "AND")) return;
            }
        }
        out_.equalities = std::move(terms);
    }

  private:
    bool isUnsupported(const Token& t) const {
        for (std::string_view keyword : {"DISTINCT", "ALL", "GROUP", "HAVING", "UNION", "LIMIT",
                                         "JOIN", "INTERSECT", "EXCEPT", "OFFSET", "INTO", "WINDOW"})
            if (isKeyword(sql_, t, keyword)) return true;
        return false;
    }
    bool isSymbol(std::size_t i, char symbol) const {
        return tokens_[i].type == Token::Type::Other && sql_[tokens_[i].begin] == symbol;
    }
    std::string word(std::size_t i) const {
        return std::string(text(sql_, tokens_[i], tokens_[i]));
    }
    static bool isName(const Token& t) {
        return t.type == Token::Type::Word || t.type == Token::Type::Quoted;
    }
    // The position just past the FROM list: the first clause after it, or the end of the
    // statement.
    std::size_t fromEnd(const Clauses& c) const {
        return c.where ? c.where : c.order ? c.order : tokens_.size();
    }

    // The result column of the term first..last, a hidden one when none is it.
    std::optional<int> keyColumn(std::size_t first, std::size_t last) {
        const std::string term = normalized(sql_, tokens_, first, last);
        // A lone number names a result column counted from 1, so ORDER BY 2 gives column 1. A
        // number within a longer term, as in x + 1, is part of an expression.
        if (first == last && std::all_of(term.begin(), term.end(), [](char ch) {
                return std::isdigit(static_cast<unsigned char>(ch));
            })) {
            const long ordinal = std::stol(term);
            if (ordinal < 1 || ordinal > static_cast<long>(columnTexts_.size()))
                return std::nullopt;
            return static_cast<int>(ordinal - 1);
        }
        for (std::size_t c = 0; c < columnTexts_.size(); ++c)
            if (columnTexts_[c] == term) return static_cast<int>(c);
        // The new column is added to columnTexts_, columnSql and hidden_ together, which keeps its
        // index equal to its place in the select. With result columns a and b, ORDER BY c gives
        // column 2, and a later term c finds it again.
        const auto column = static_cast<int>(columnTexts_.size());
        columnTexts_.push_back(term);
        out_.columnSql.emplace_back(text(sql_, tokens_[first], tokens_[last]));
        hidden_ += ", " + out_.columnSql.back();
        return column;
    }

    std::string_view sql_;
    const std::vector<Token>& tokens_;
    std::string joined_, rowIds_, selectList_, filter_, hidden_;
    std::vector<std::string> columnTexts_;
    EngineSql out_;
};

// Leaves the row ids, keys and equalities empty, so the result asks for no sorting of the
// snapshot.
EngineSql passedOn(std::string text) {
    EngineSql out;
    out.select = std::move(text);
    return out;
}

}  // namespace

EngineSql rewriteForEngine(std::string_view sql) {
    const auto tokens = tokenize(sql);
    if (!tokens || tokens->empty()) return passedOn(std::string(sql));
    Rewrite rewrite(sql, *tokens);
    const auto clauses = rewrite.clauses();
    if (!clauses) return passedOn(std::string(sql));
    const auto from = rewrite.fromList(*clauses);
    if (!from) return passedOn(std::string(sql));
    rewrite.joinInOrder(*clauses, *from);
    if (!rewrite.resultColumns(*clauses)) return passedOn(std::string(sql));
    // From here a refusal returns the joined statement and no longer the original text: the engine
    // does the sorting, with ties broken by the row ids.
    if (!rewrite.orderKeys(*clauses)) return passedOn(rewrite.engineOrdered());
    rewrite.equalities(*clauses);
    return rewrite.finish(*from);
}

}  // namespace sarvello
