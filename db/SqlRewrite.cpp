#include "db/SqlRewrite.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace sarvello {
namespace {

struct Token {
    enum class Type { Word, Quoted, String, Comma, Open, Close, Other } type;
    std::size_t begin;
    std::size_t end;
    int depth;  // parentheses around the token
};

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
    for (std::size_t i = begin; i <= end; ++i) {
        if (i < end && !(tokens[i].type == Token::Type::Comma && tokens[i].depth == 0)) continue;
        if (i == start) return {};  // an empty part
        parts.emplace_back(start, i - 1);
        start = i + 1;
    }
    return parts;
}

}  // namespace

EngineSql rewriteForEngine(std::string_view sql) {
    const auto passedOn = [](std::string text) {
        EngineSql out;
        out.select = std::move(text);
        return out;
    };
    const EngineSql unchanged = passedOn(std::string(sql));
    const auto parsed = tokenize(sql);
    if (!parsed || parsed->empty()) return unchanged;
    const std::vector<Token>& tokens = *parsed;
    if (!isKeyword(sql, tokens.front(), "SELECT")) return unchanged;

    std::size_t from = 0, where = 0, order = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.depth != 0) continue;
        for (std::string_view unsupported :
             {"DISTINCT", "ALL", "GROUP", "HAVING", "UNION", "LIMIT", "JOIN", "INTERSECT", "EXCEPT",
              "OFFSET", "INTO", "WINDOW"})
            if (isKeyword(sql, t, unsupported)) return unchanged;
        if (t.type == Token::Type::Open && from != 0 && where == 0) return unchanged;  // subquery
        if (isKeyword(sql, t, "FROM") && from == 0) {
            from = i;
        } else if (isKeyword(sql, t, "WHERE") && from != 0 && where == 0 && order == 0) {
            where = i;
        } else if (isKeyword(sql, t, "ORDER") && from != 0 && order == 0) {
            if (i + 1 >= tokens.size() || !isKeyword(sql, tokens[i + 1], "BY")) return unchanged;
            order = i;
        }
    }
    if (from <= 1) return unchanged;
    const std::size_t fromEnd = where ? where : order ? order : tokens.size();
    if (fromEnd == from + 1) return unchanged;
    if (order && order + 2 >= tokens.size()) return unchanged;

    // The FROM list: "table", "table alias" or "table AS alias".
    std::vector<std::string> items;
    std::vector<std::string> references;
    for (const auto& [first, last] : splitOnCommas(tokens, from + 1, fromEnd)) {
        const std::size_t count = last - first + 1;
        const Token& name = tokens[first];
        if (name.type != Token::Type::Word && name.type != Token::Type::Quoted) return unchanged;
        const Token* alias = nullptr;
        if (count == 2) {
            alias = &tokens[first + 1];
        } else if (count == 3 && isKeyword(sql, tokens[first + 1], "AS")) {
            alias = &tokens[first + 2];
        } else if (count != 1) {
            return unchanged;
        }
        if (alias && alias->type != Token::Type::Word && alias->type != Token::Type::Quoted)
            return unchanged;
        items.emplace_back(text(sql, name, tokens[last]));
        references.emplace_back(alias ? text(sql, *alias, *alias) : text(sql, name, name));
    }
    if (items.empty()) return unchanged;

    std::string joined;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k) joined += " CROSS JOIN ";
        joined += items[k];
    }
    std::string rowIds;
    for (std::size_t k = 0; k < references.size(); ++k) {
        if (k) rowIds += ", ";
        rowIds += references[k] + "._rowid_";
    }
    const std::string selectList(text(sql, tokens[1], tokens[from - 1]));
    const std::string filter =
        where
            ? " " +
                  std::string(text(sql, tokens[where], tokens[(order ? order : tokens.size()) - 1]))
            : std::string();
    const std::string ordering =
        order ? std::string(text(sql, tokens[order + 2], tokens.back())) : std::string();

    EngineSql out;
    out.engineOrdered = "SELECT " + selectList + " FROM " + joined + filter + " ORDER BY " +
                        (ordering.empty() ? rowIds : ordering + ", " + rowIds);

    // The ORDER BY terms as keys on result columns: a term equal to a result
    // column (or its ordinal) uses it; any other becomes a hidden column.
    const auto columns = splitOnCommas(tokens, 1, from);
    if (columns.empty()) return unchanged;
    std::vector<std::string> columnTexts;
    for (const auto& [first, last] : columns) {
        out.columnSql.emplace_back(text(sql, tokens[first], tokens[last]));
        const bool aliased = last >= first + 2 && isKeyword(sql, tokens[last - 1], "AS");
        columnTexts.push_back(aliased ? normalized(sql, tokens, last, last)
                                      : normalized(sql, tokens, first, last));
    }
    std::string hidden;
    if (order) {
        for (auto [first, last] : splitOnCommas(tokens, order + 2, tokens.size())) {
            bool descending = false;
            if (isKeyword(sql, tokens[last], "DESC") || isKeyword(sql, tokens[last], "ASC")) {
                descending = isKeyword(sql, tokens[last], "DESC");
                if (last == first) return passedOn(out.engineOrdered);
                --last;
            }
            for (std::size_t i = first; i <= last; ++i)
                if (isKeyword(sql, tokens[i], "COLLATE") || isKeyword(sql, tokens[i], "NULLS"))
                    return passedOn(out.engineOrdered);
            const std::string term = normalized(sql, tokens, first, last);
            int column = -1;
            if (first == last && std::all_of(term.begin(), term.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                })) {
                const long ordinal = std::stol(term);
                if (ordinal < 1 || ordinal > static_cast<long>(columnTexts.size()))
                    return passedOn(out.engineOrdered);
                column = static_cast<int>(ordinal - 1);
            }
            for (std::size_t c = 0; column < 0 && c < columnTexts.size(); ++c)
                if (columnTexts[c] == term) column = static_cast<int>(c);
            if (column < 0) {
                column = static_cast<int>(columnTexts.size());
                columnTexts.push_back(term);
                out.columnSql.emplace_back(text(sql, tokens[first], tokens[last]));
                hidden += ", " + out.columnSql.back();
            }
            out.keys.push_back({column, descending});
        }
    }
    for (std::size_t k = 0; k < references.size(); ++k) {
        hidden += ", " + references[k] + "._rowid_";
        out.columnSql.push_back(references[k] + "._rowid_");
        out.rowIds.push_back({static_cast<int>(columnTexts.size() + k), false});
    }
    out.fromSql = " FROM " + joined + filter;
    out.select = "SELECT " + selectList + hidden + out.fromSql;
    if (out.keys.empty()) out.engineOrdered.clear();
    return out;
}

}  // namespace sarvello
