#include "db/SqlRewrite.h"

#include <cctype>
#include <optional>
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

}  // namespace

EngineSql rewriteForEngine(std::string_view sql) {
    const EngineSql unchanged{std::string(sql), {}};
    const auto parsed = tokenize(sql);
    if (!parsed || parsed->empty()) return unchanged;
    const std::vector<Token>& tokens = *parsed;
    if (!isKeyword(sql, tokens.front(), "SELECT")) return unchanged;

    std::size_t from = 0, where = 0, order = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.depth != 0) continue;
        for (std::string_view unsupported : {"DISTINCT", "GROUP", "HAVING", "UNION", "LIMIT",
                                             "JOIN", "INTERSECT", "EXCEPT", "OFFSET", "INTO"})
            if (isKeyword(sql, t, unsupported)) return unchanged;
        if (t.type == Token::Type::Open && from != 0) return unchanged;  // subquery in FROM
        if (isKeyword(sql, t, "FROM") && from == 0) {
            from = i;
        } else if (isKeyword(sql, t, "WHERE") && from != 0 && where == 0 && order == 0) {
            where = i;
        } else if (isKeyword(sql, t, "ORDER") && from != 0 && order == 0) {
            if (i + 1 >= tokens.size() || !isKeyword(sql, tokens[i + 1], "BY")) return unchanged;
            order = i;
        }
    }
    if (from == 0) return unchanged;
    const std::size_t fromEnd = where ? where : order ? order : tokens.size();
    if (fromEnd == from + 1) return unchanged;

    // The FROM list: "table", "table alias" or "table AS alias", comma-separated.
    std::vector<std::string> items;
    std::vector<std::string> references;
    std::size_t itemStart = from + 1;
    for (std::size_t i = from + 1; i <= fromEnd; ++i) {
        if (i < fromEnd && tokens[i].type != Token::Type::Comma) continue;
        const std::size_t count = i - itemStart;
        const Token* name = count >= 1 ? &tokens[itemStart] : nullptr;
        const bool nameOk = name && (name->type == Token::Type::Word ||
                                     name->type == Token::Type::Quoted);
        if (!nameOk) return unchanged;
        const Token* alias = nullptr;
        if (count == 2) {
            alias = &tokens[itemStart + 1];
        } else if (count == 3 && isKeyword(sql, tokens[itemStart + 1], "AS")) {
            alias = &tokens[itemStart + 2];
        } else if (count != 1) {
            return unchanged;
        }
        if (alias && alias->type != Token::Type::Word && alias->type != Token::Type::Quoted)
            return unchanged;
        items.emplace_back(text(sql, tokens[itemStart], tokens[i - 1]));
        references.emplace_back(alias ? text(sql, *alias, *alias) : text(sql, *name, *name));
        itemStart = i + 1;
    }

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
    const std::string head(sql.substr(0, tokens[from].begin));
    const std::string filter =
        where ? std::string(text(sql, tokens[where], tokens[(order ? order : tokens.size()) - 1]))
              : std::string();
    if (order && order + 2 >= tokens.size()) return unchanged;
    const std::string ordering =
        order ? std::string(text(sql, tokens[order + 2], tokens.back())) : std::string();

    EngineSql out;
    out.select = head + "FROM " + joined;
    if (!filter.empty()) out.select += " " + filter;
    out.select += " ORDER BY " + (ordering.empty() ? rowIds : ordering + ", " + rowIds);
    out.count = "SELECT count(*) FROM " + joined;
    if (!filter.empty()) out.count += " " + filter;
    return out;
}

}  // namespace sarvello
