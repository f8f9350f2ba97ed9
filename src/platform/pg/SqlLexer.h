#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where each stretch of an SQL text stands: plain code, or something whose inside is not SQL
// (literals, quoted names, dollar-quoted bodies, comments). Everything that looks for words,
// marks or ";" in SQL text asks this first.
enum class SqlRegion { Code, StringLiteral, QuotedIdent, DollarBody, LineComment, BlockComment };

struct SqlSpan
{
    int start = 0;
    int length = 0;
    SqlRegion region = SqlRegion::Code;
};

// Consecutive spans covering the whole text. An unterminated literal, name, body or comment
// runs to the end of the text.
QList<SqlSpan> scanSqlRegions(const QString& sql);

// One flag per character: true where the character is plain code.
QList<bool> sqlCodeMask(const QString& sql);

struct SqlStatementText
{
    int start = 0;   // offset of the first character (after leading blanks)
    QString text;    // without the ending ";" and outer blanks
};

// Cuts a script at each ";" that stands in code; the last statement needs no ";".
// Pieces holding only blanks and comments are left out.
QList<SqlStatementText> splitSqlStatements(const QString& sql);

struct NamedParameterMark
{
    int start = 0;    // offset of the ':'
    int length = 0;   // ':' plus the name
    QString name;
};

// ":name" marks in code: not in literals, names, bodies or comments, not a "::" cast and not
// inside [ ] (array slices such as a[1:n]).
QList<NamedParameterMark> findNamedParameters(const QString& sql);

// Parameter names are one name space without case, as the server's unquoted names are: :a and
// :A are one parameter, named as first written.
bool sameParameterName(const QString& a, const QString& b);

// The text with each distinct :name replaced by $1, $2... in order of first use; names gets
// the parameter names in $n order.
QString translateNamedParameters(const QString& sql, QStringList* names);

// The text with every literal that follows the word PASSWORD (CREATE ROLE ... PASSWORD 'x',
// ALTER USER ... ENCRYPTED PASSWORD E'x', OPTIONS (password 'x')) replaced by '*****': what a
// trace may show of a statement.
QString hidePasswordLiterals(const QString& sql);
