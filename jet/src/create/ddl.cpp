// Parser of the data-definition statements (CREATE TABLE, CREATE INDEX).

#include <cctype>

#include "jet/create.h"
#include "jet/error.h"

namespace jet {
namespace {

// A lexical unit of a statement. Its kind decides what it can match: keywords match only Word
// tokens, names match Word or Quoted tokens, and text lengths match Number tokens.
struct Token {
    enum Kind { Word, Quoted, Number, Punct, End } kind;
    std::string text;
};

// Splits the statement into tokens, dropping whitespace, and always ends the list with one End
// token so the parser can peek past the last real token. Example: "CREATE TABLE [My T] (a
// TEXT(20))" gives Word CREATE, Word TABLE, Quoted "My T", Punct (, Word a, Word TEXT, Punct (,
// Number 20, Punct ), Punct ), End.
std::vector<Token> tokenize(const std::string &sql)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < sql.size()) {
        unsigned char c = sql[i];
        if (std::isspace(c)) { ++i; continue; }
        // A bracketed name keeps everything up to the first ']' verbatim, spaces and punctuation
        // included; there is no way to put a ']' inside it.
        if (c == '[') {
            std::size_t close = sql.find(']', i + 1);
            if (close == std::string::npos) throw Error(ErrorCode::Syntax, "missing ] in statement");
            out.push_back({Token::Quoted, sql.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else if (std::isdigit(c)) {
            std::size_t j = i;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            out.push_back({Token::Number, sql.substr(i, j - i)});
            i = j;
        } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
            std::size_t j = i;
            while (j < sql.size()) {
                unsigned char d = sql[j];
                if (!(std::isalnum(d) || d == '_' || d >= 0x80)) break;
                ++j;
            }
            out.push_back({Token::Word, sql.substr(i, j - i)});
            i = j;
        } else if (c == '(' || c == ')' || c == ',' || c == ';') {
            out.push_back({Token::Punct, std::string(1, char(c))});
            ++i;
        } else {
            // Any other character, such as a quote or a '.', stops the parse here.
            throw Error(ErrorCode::Syntax, std::string("unexpected character '") + char(c) + "' in statement");
        }
    }
    out.push_back({Token::End, ""});
    return out;
}

// Matches a Word token against a keyword without regard to case. Only the token side is folded, so
// `word` must be upper case. Quoted tokens never match, which makes [TABLE] a name rather than a
// keyword.
bool keyword(const Token &t, const char *word)
{
    if (t.kind != Token::Word) return false;
    std::string a = t.text;
    std::string b = word;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// Recursive-descent parser over the token list. pos_ only moves forward, and each method either
// consumes what it recognises or throws a Syntax error that names what it wanted.
class Parser {
public:
    explicit Parser(const std::string &sql) : tokens_(tokenize(sql)) {}

    // Parses exactly one statement: CREATE TABLE name (...) or CREATE [UNIQUE] INDEX name ON table
    // (cols) [WITH PRIMARY]. A trailing ';' is optional, but any token after it is an error.
    DdlStatement parse()
    {
        expect("CREATE");
        DdlStatement s;
        if (accept("TABLE")) {
            s.kind = DdlStatement::Kind::CreateTable;
            s.table = table();
        } else {
            s.kind = DdlStatement::Kind::CreateIndex;
            s.index.unique = accept("UNIQUE");
            expect("INDEX");
            s.index.name = name("index name");
            expect("ON");
            s.indexTable = name("table name");
            s.index.columns = nameList();
            if (accept("WITH")) {
                // WITH PRIMARY sets only primaryKey; unique stays as the UNIQUE keyword left it.
                if (accept("PRIMARY")) s.index.primaryKey = true;
                else fail("PRIMARY after WITH");
            }
        }
        acceptPunct(";");
        if (peek().kind != Token::End) fail("end of statement");
        return s;
    }

private:
    const Token &peek() const { return tokens_[pos_]; }
    // Returns the current token and advances, but never moves past the final End token, so
    // repeated calls at the end keep returning End.
    const Token &next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

    [[noreturn]] void fail(const std::string &wanted) const
    {
        const Token &t = peek();
        std::string found = t.kind == Token::End ? "end of statement" : "\"" + t.text + "\"";
        throw Error(ErrorCode::Syntax, "expected " + wanted + ", found " + found);
    }
    bool accept(const char *word)
    {
        if (!keyword(peek(), word)) return false;
        ++pos_;
        return true;
    }
    void expect(const char *word)
    {
        if (!accept(word)) fail(word);
    }
    bool acceptPunct(const char *p)
    {
        if (peek().kind != Token::Punct || peek().text != p) return false;
        ++pos_;
        return true;
    }
    void expectPunct(const char *p)
    {
        if (!acceptPunct(p)) fail(std::string("\"") + p + "\"");
    }
    // Takes a bare word or a bracketed name; a bare keyword such as TABLE is also accepted as a
    // name here.
    std::string name(const char *what)
    {
        if (peek().kind != Token::Word && peek().kind != Token::Quoted) fail(what);
        return next().text;
    }
    // Parses a parenthesised, comma-separated column list with at least one entry; ASC is skipped
    // and DESC is rejected.
    std::vector<std::string> nameList()
    {
        std::vector<std::string> names;
        expectPunct("(");
        do {
            names.push_back(name("column name"));
            if (accept("DESC")) throw Error(ErrorCode::Syntax, "descending index columns are not supported");
            accept("ASC");
        } while (acceptPunct(","));
        expectPunct(")");
        return names;
    }

    // Consumes one type word and looks it up in the alias table; only Text types then take an
    // optional (n) length.
    void columnType(ColumnDef &c)
    {
        if (peek().kind != Token::Word) fail("column type");
        const Token &t = next();
        struct Alias { const char *word; ColumnType type; bool autoNumber; };
        static const Alias aliases[] = {
            {"TEXT", ColumnType::Text, false}, {"VARCHAR", ColumnType::Text, false},
            {"CHAR", ColumnType::Text, false}, {"MEMO", ColumnType::Memo, false},
            {"LONGTEXT", ColumnType::Memo, false}, {"LONG", ColumnType::Long, false},
            {"INTEGER", ColumnType::Long, false}, {"INT", ColumnType::Long, false},
            {"SHORT", ColumnType::Int, false}, {"SMALLINT", ColumnType::Int, false},
            {"BYTE", ColumnType::Byte, false}, {"COUNTER", ColumnType::Long, true},
            {"AUTOINCREMENT", ColumnType::Long, true}, {"DATETIME", ColumnType::DateTime, false},
            {"DATE", ColumnType::DateTime, false}, {"BIT", ColumnType::Boolean, false},
            {"YESNO", ColumnType::Boolean, false}, {"BOOLEAN", ColumnType::Boolean, false},
            {"LOGICAL", ColumnType::Boolean, false}, {"DOUBLE", ColumnType::Double, false},
            {"FLOAT", ColumnType::Double, false}, {"SINGLE", ColumnType::Float, false},
            {"REAL", ColumnType::Float, false}, {"CURRENCY", ColumnType::Money, false},
            {"MONEY", ColumnType::Money, false},
        };
        for (const Alias &a : aliases) {
            if (!keyword(t, a.word)) continue;
            c.type = a.type;
            c.autoNumber = a.autoNumber;
            if (c.type == ColumnType::Text) {
                // A Text column given without a length gets 255 characters.
                c.maxChars = 255;
                if (acceptPunct("(")) {
                    if (peek().kind != Token::Number) fail("text length");
                    std::string n = next().text;
                    // A length of more than four digits is clamped to 100000 without calling stoi,
                    // which keeps stoi from overflowing. Example: TEXT(50) gives 50, and
                    // TEXT(123456) gives 100000.
                    c.maxChars = n.size() > 4 ? 100000 : std::stoi(n);
                    expectPunct(")");
                }
            }
            return;
        }
        throw Error(ErrorCode::Syntax, "unknown column type \"" + t.text + "\"");
    }

    // Parses the table name and its parenthesised element list. Each element is either a column
    // definition or a table-level PRIMARY KEY (cols) clause.
    TableDef table()
    {
        TableDef t;
        t.name = name("table name");
        expectPunct("(");
        do {
            if (accept("PRIMARY")) {
                expect("KEY");
                addPrimaryKey(t, nameList());
                // In a do-while, continue jumps to the condition, so a comma after the clause
                // still carries on the list.
                continue;
            }
            ColumnDef c;
            c.name = name("column name");
            columnType(c);
            bool primary = false;
            // Constraints may come in any order and may repeat; the last NOT NULL or NULL wins, so
            // "a LONG NULL NOT NULL" gives a required column.
            for (;;) {
                if (accept("NOT")) {
                    expect("NULL");
                    c.required = true;
                } else if (accept("NULL")) {
                    c.required = false;
                } else if (accept("PRIMARY")) {
                    expect("KEY");
                    primary = true;
                } else {
                    break;
                }
            }
            t.columns.push_back(c);
            // A column-level key is added after the column is pushed, so the index names a column
            // already in the list.
            if (primary) addPrimaryKey(t, {c.name});
        } while (acceptPunct(","));
        expectPunct(")");
        return t;
    }

    // Adds the single primary-key index, always named PrimaryKey and always unique. A second
    // PRIMARY KEY in the same statement throws, whether it is column-level or table-level. Column
    // names are not checked against the table here.
    static void addPrimaryKey(TableDef &t, const std::vector<std::string> &columns)
    {
        for (const auto &x : t.indexes)
            if (x.primaryKey) throw Error(ErrorCode::Syntax, "table \"" + t.name + "\" has two primary keys");
        IndexDef x;
        x.name = "PrimaryKey";
        x.columns = columns;
        x.primaryKey = true;
        x.unique = true;
        t.indexes.push_back(x);
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

} // namespace

// Checks whether the text starts, after blanks, with CREATE in any case, followed by the end of
// the string or a non-alphanumeric character. So "CREATED x" is rejected and "create(" is
// accepted.
bool isDdl(const std::string &sql)
{
    std::size_t i = sql.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || sql.size() - i < 6) return false;
    std::string w = sql.substr(i, 6);
    for (auto &ch : w) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return w == "CREATE" && (sql.size() - i == 6 || !std::isalnum(static_cast<unsigned char>(sql[i + 6])));
}

// Parses the statement and validates the definition for CREATE TABLE only; an index statement is
// returned without that check.
DdlStatement parseDdl(const std::string &sql)
{
    DdlStatement s = Parser(sql).parse();
    if (s.kind == DdlStatement::Kind::CreateTable) validateTableDef(s.table);
    return s;
}

} // namespace jet
