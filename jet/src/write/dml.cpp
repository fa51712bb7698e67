/*
 * Recognises and parses INSERT, UPDATE and DELETE statements into a Dml record using a small
 * hand-written lexer. The lexer keeps a reference to the statement and a cursor. Every token
 * method first skips whitespace, then either consumes its token and advances or leaves the cursor
 * where it was. parseDml drives the lexer in statement order and collects column/value pairs. It
 * passes everything after WHERE on as raw text, and any mismatch throws a Syntax error that
 * carries the cursor's 1-based position.
 */
#include "write/dml.h"

#include <cctype>

#include "jet/error.h"
#include "sql/number.h"

namespace jet::write {

namespace {

class Lexer {
public:
    explicit Lexer(const std::string &s) : s_(s) {}

    void blanks() { while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_; }
    // True when only whitespace remains, or a single semicolon followed by whitespace. The
    // semicolon is not consumed, and "x;;" is not at the end because the scan stops at the second
    // semicolon.
    bool atEnd()
    {
        blanks();
        if (i_ < s_.size() && s_[i_] == ';') {
            std::size_t j = i_ + 1;
            while (j < s_.size() && std::isspace(static_cast<unsigned char>(s_[j]))) ++j;
            return j == s_.size();
        }
        return i_ == s_.size();
    }
    // Only the input is folded to upper case, so k must be written in upper case. If the match is
    // followed by a letter, digit or underscore it is rejected and the cursor stays put, so
    // keyword("SET") fails on "SETTINGS".
    bool keyword(const char *k)
    {
        blanks();
        std::size_t n = 0;
        while (k[n]) ++n;
        if (i_ + n > s_.size()) return false;
        for (std::size_t j = 0; j < n; ++j)
            if (std::toupper(static_cast<unsigned char>(s_[i_ + j])) != k[j]) return false;
        if (i_ + n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_ + n])) || s_[i_ + n] == '_')) return false;
        i_ += n;
        return true;
    }
    void expectKeyword(const char *k)
    {
        if (!keyword(k)) fail(std::string("expected ") + k);
    }
    bool symbol(char c)
    {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) { ++i_; return true; }
        return false;
    }
    void expect(char c)
    {
        if (!symbol(c)) fail(std::string("expected '") + c + "'");
    }
    // A bracketed name is returned verbatim, spaces included, and may not be empty ("[]" fails). A
    // bare name runs over letters, digits, underscores and any byte of 0x80 or above, so
    // multi-byte UTF-8 names are taken whole.
    std::string name()
    {
        blanks();
        if (symbol('[')) {
            const std::size_t end = s_.find(']', i_);
            if (end == std::string::npos || end == i_) fail("unterminated [name]");
            std::string n = s_.substr(i_, end - i_);
            i_ = end + 1;
            return n;
        }
        const std::size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                                  static_cast<unsigned char>(s_[i_]) >= 0x80))
            ++i_;
        if (start == i_) fail("expected a name");
        return s_.substr(start, i_ - start);
    }
    // NULL returns the default DmlValue, which has kind Null and empty text. Anything that is not
    // a quote or one of the keywords must scan as a number.
    DmlValue value()
    {
        blanks();
        DmlValue v;
        if (symbol('\'')) {
            v.kind = DmlValue::Kind::Text;
            for (;;) {
                if (i_ >= s_.size()) fail("unterminated string");
                if (s_[i_] == '\'') {
                    // A doubled quote stands for one quote character, so 'it''s' yields it's.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') { v.text += '\''; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                v.text += s_[i_++];
            }
            return v;
        }
        if (keyword("NULL")) return v;
        if (keyword("TRUE")) return {DmlValue::Kind::Boolean, "true"};
        if (keyword("FALSE")) return {DmlValue::Kind::Boolean, "false"};
        const std::size_t start = i_;
        // scanNumber returns the index just past the number, so an unchanged index means no number
        // was found.
        i_ = sql::scanNumber(s_, start);
        if (i_ == start) fail("expected a value (string, number, NULL, TRUE or FALSE)");
        return {DmlValue::Kind::Number, s_.substr(start, i_ - start)};
    }
    // Returns the remainder with leading whitespace skipped but nothing trimmed at the end, so a
    // trailing semicolon stays in the WHERE text.
    std::string rest()
    {
        blanks();
        std::string r = s_.substr(i_);
        i_ = s_.size();
        return r;
    }
    [[noreturn]] void fail(const std::string &what)
    {
        // The position is 1-based and points at the cursor where parsing stopped.
        throw Error(ErrorCode::Syntax, what + " at position " + std::to_string(i_ + 1));
    }

private:
    // Only a reference is held, so the statement string must outlive the lexer.
    const std::string &s_;
    std::size_t i_ = 0;
};

} // namespace

// Only the first keyword is tested. A malformed statement that starts with one of these words
// still counts as DML, and its error comes from parseDml.
bool isDml(const std::string &statement)
{
    Lexer l(statement);
    return l.keyword("INSERT") || l.keyword("UPDATE") || l.keyword("DELETE");
}

Dml parseDml(const std::string &statement)
{
    Lexer l(statement);
    Dml d;
    if (l.keyword("INSERT")) {
        d.kind = Dml::Kind::Insert;
        l.expectKeyword("INTO");
        d.table = l.name();
        std::vector<std::string> cols;
        l.expect('(');
        // The do-while forces at least one column, so "()" fails in name().
        do cols.push_back(l.name()); while (l.symbol(','));
        l.expect(')');
        l.expectKeyword("VALUES");
        l.expect('(');
        std::vector<DmlValue> vals;
        do vals.push_back(l.value()); while (l.symbol(','));
        l.expect(')');
        // Columns and values are paired by position, in the order written.
        if (cols.size() != vals.size()) l.fail("the numbers of columns and values differ");
        for (std::size_t i = 0; i < cols.size(); ++i) d.values.emplace_back(cols[i], vals[i]);
        // INSERT returns here, so it never reaches the WHERE handling below.
        if (!l.atEnd()) l.fail("unexpected text");
        return d;
    }
    if (l.keyword("UPDATE")) {
        d.kind = Dml::Kind::Update;
        d.table = l.name();
        l.expectKeyword("SET");
        do {
            std::string c = l.name();
            l.expect('=');
            d.values.emplace_back(c, l.value());
        } while (l.symbol(','));
    } else if (l.keyword("DELETE")) {
        d.kind = Dml::Kind::Delete;
        // An optional "*" is accepted, as in DELETE * FROM t.
        l.keyword("*");
        l.expectKeyword("FROM");
        d.table = l.name();
    } else {
        l.fail("expected INSERT, UPDATE or DELETE");
    }
    // The WHERE clause is optional for UPDATE and DELETE; any other trailing text must start with
    // WHERE.
    if (l.atEnd()) return d;
    l.expectKeyword("WHERE");
    d.where = l.rest();
    // A WHERE keyword followed by nothing is rejected.
    if (d.where.empty()) l.fail("expected a condition");
    return d;
}

} // namespace jet::write
