/*
 * Parses the small SELECT grammar with a hand-written lexer that reads a borrowed statement
 * string, so the string must outlive the Lexer. Each Lexer method first skips blanks, then either
 * consumes one token and returns true, or returns false with only the blanks consumed. parseSelect
 * calls these methods in grammar order and throws Syntax at the first token that does not fit.
 */
#include "sql/select.h"

#include <cctype>

#include "jet/error.h"
#include "sql/number.h"
#include "value/text.h"

namespace jet::sql {

namespace {

class Lexer {
public:
    explicit Lexer(const std::string &s) : s_(s) {}

    void skipBlanks()
    {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    bool atEnd()
    {
        skipBlanks();
        return i_ >= s_.size();
    }
    [[noreturn]] void fail(const std::string &expected)
    {
        skipBlanks();
        // Up to 20 bytes of the remaining text are quoted to show where parsing stopped.
        std::string near = i_ < s_.size() ? "near \"" + s_.substr(i_, 20) + "\"" : "at the end";
        throw Error(ErrorCode::Syntax, "syntax error: expected " + expected + " " + near);
    }
    // A keyword, matched without case and ending at a word boundary.
    bool keyword(const char *kw)
    {
        skipBlanks();
        std::size_t n = std::char_traits<char>::length(kw);
        if (i_ + n > s_.size())
            return false;
        for (std::size_t k = 0; k < n; ++k)
            if (std::toupper(static_cast<unsigned char>(s_[i_ + k])) != kw[k])
                return false;
        if (i_ + n < s_.size() && isNameChar(s_[i_ + n]))
            return false;
        i_ += n;
        return true;
    }
    void expectKeyword(const char *kw)
    {
        if (!keyword(kw))
            fail(kw);
    }
    bool symbol(char c)
    {
        skipBlanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    static bool isNameChar(char c)
    {
        unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || u >= 0x80;
    }
    // A bracketed name is taken verbatim up to the first ']', so it may hold blanks but not ']'.
    // An empty [] or a missing ']' is an error.
    std::string name(const char *what)
    {
        skipBlanks();
        if (i_ < s_.size() && s_[i_] == '[') {
            std::size_t end = s_.find(']', i_ + 1);
            if (end == std::string::npos || end == i_ + 1)
                fail(what);
            std::string n = s_.substr(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return n;
        }
        // A bare name is a run of letters, digits, '_' and bytes from 0x80 up, so multibyte UTF-8
        // names pass whole.
        std::size_t start = i_;
        while (i_ < s_.size() && isNameChar(s_[i_]))
            ++i_;
        if (start == i_)
            fail(what);
        return s_.substr(start, i_ - start);
    }
    bool textLiteral(std::string &out)
    {
        skipBlanks();
        if (i_ >= s_.size() || s_[i_] != '\'')
            return false;
        ++i_;
        out.clear();
        for (;;) {
            if (i_ >= s_.size())
                throw Error(ErrorCode::Syntax, "syntax error: text literal without its closing quote");
            char c = s_[i_++];
            // A doubled quote inside the literal yields one quote, so 'it''s' reads as it's.
            if (c == '\'') {
                if (i_ < s_.size() && s_[i_] == '\'') {
                    out += '\'';
                    ++i_;
                    continue;
                }
                return true;
            }
            out += c;
        }
    }
    bool numberLiteral(std::string &out)
    {
        skipBlanks();
        // Uses the shared scanNumber form, so "12abc" or "1." followed by a letter is not taken as
        // a number.
        std::size_t end = scanNumber(s_, i_);
        if (end == i_)
            return false;
        out = s_.substr(i_, end - i_);
        i_ = end;
        return true;
    }

private:
    const std::string &s_;
    std::size_t i_ = 0;
};

} // namespace

Select parseSelect(const std::string &statement)
{
    Lexer lx(statement);
    Select sel;
    if (lx.atEnd())
        throw Error(ErrorCode::Syntax, "syntax error: empty statement");
    // Without SELECT, the whole text is the table name. Trailing semicolons are cut as well as
    // blanks, so "Clients;;" gives "Clients".
    if (!lx.keyword("SELECT")) {
        // A table name alone: the whole text, blanks around it removed.
        std::size_t a = statement.find_first_not_of(" \t\r\n");
        std::size_t b = statement.find_last_not_of(" \t\r\n;");
        // b is npos or before a when the text holds only blanks and semicolons, for example ";;".
        if (b == std::string::npos || b < a)
            throw Error(ErrorCode::Syntax, "syntax error: empty statement");
        sel.table = statement.substr(a, b - a + 1);
        // Outer brackets are removed only around a non-empty name; "[]" stays as written.
        if (sel.table.size() > 2 && sel.table.front() == '[' && sel.table.back() == ']')
            sel.table = sel.table.substr(1, sel.table.size() - 2);
        return sel;
    }
    if (!lx.symbol('*'))
        lx.fail("* (only SELECT * is supported)");
    lx.expectKeyword("FROM");
    sel.table = lx.name("a table name");
    if (lx.keyword("WHERE")) {
        do {
            Condition c;
            c.column = lx.name("a field name");
            if (lx.keyword("IS")) {
                // NOT is optional between IS and NULL.
                c.kind = lx.keyword("NOT") ? Condition::Kind::IsNotNull : Condition::Kind::IsNull;
                lx.expectKeyword("NULL");
            } else if (lx.symbol('=')) {
                c.kind = Condition::Kind::Equals;
                // Alternatives are tried in order: quoted text, a number, then TRUE and FALSE,
                // which become "-1" and "0".
                if (lx.textLiteral(c.literal)) {
                    c.literalIsText = true;
                } else if (lx.numberLiteral(c.literal)) {
                    c.literalIsText = false;
                } else if (lx.keyword("TRUE")) {
                    c.literalIsText = false;
                    c.literal = "-1";
                } else if (lx.keyword("FALSE")) {
                    c.literalIsText = false;
                    c.literal = "0";
                } else {
                    lx.fail("a 'text' or a number");
                }
            } else {
                lx.fail("= or IS");
            }
            sel.where.push_back(std::move(c));
        } while (lx.keyword("AND"));
    }
    // One optional semicolon; anything left after it is a Syntax error.
    lx.symbol(';');
    if (!lx.atEnd())
        lx.fail("the end of the statement");
    return sel;
}

} // namespace jet::sql
