#pragma once

// Filtering and sorting the rows of a result on the client, typed by each column's type: numbers
// by value, dates and timestamps by time, Booleans false before true, text case-sensitively
// (sorted by the locale's collation). Values are read where they lie (libpq's storage) as UTF-8
// bytes; nothing is copied per row but a sort key.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class TGridValueClass { Text, Integer, Number, Boolean, DateTime };

// The class of a column of type typeOid.
TGridValueClass GridValueClass(unsigned int typeOid);

// The value of one cell: bytes as UTF-8 text, null-terminated at data()[size()] (libpq's values
// and QByteArray's data are). null is set for SQL NULL.
using TGridValueAt = std::function<QByteArrayView(int record, int column, bool* null, QByteArray& scratch)>;

// ISO date or timestamp text ("2024-01-31", "2024-01-31 12:00:00.5+01", " BC") or
// "dd/mm/yyyy[ hh:mm[:ss]]" as microseconds. Values with an offset (timestamptz) compare as
// instants: on the night the clocks go back, 01:10-05 comes after 01:30-04. A value without one
// (a typed filter literal) compares with the clock shown. False when the text is neither.
struct TGridMoment
{
    qint64 instant = 0; // the offset applied
    qint64 shown = 0;   // the clock as written
    bool zoned = false; // the text has an offset
};
bool ParseGridMoment(QByteArrayView text, TGridMoment* moment, bool dayFirst = false);
// The instant of ParseGridMoment.
bool ParseGridDateTime(QByteArrayView text, qint64* micros, bool dayFirst = false);

// Two number texts in the server's order: NaN above everything, -0 equal to 0. When exact
// (numeric), values one double cannot tell apart are compared digit by digit; a text that is
// no number goes after every number.
int CompareGridNumbers(QByteArrayView a, QByteArrayView b, bool exact);

struct TGridFilterColumn
{
    QString name;
    unsigned int type = 0;
};

// A parsed filter expression: comparisons (= <> != < <= > >=), [NOT] LIKE with % and _, IS [NOT]
// NULL, AND, OR, NOT and parentheses; names bare (any case) or double-quoted (exact); 'text'
// literals, numbers with ".", true and false; dates as 'dd/mm/yyyy' or ISO text. A comparison
// with NULL is unknown and shows no row.
class TGridFilter
{
public:
    // nullptr with the reason in error when the text cannot be parsed.
    static std::shared_ptr<const TGridFilter> Parse(const QString& expression, const QList<TGridFilterColumn>& columns,
                                                    QString* error);
    ~TGridFilter();

    QString expression() const { return m_expression; }
    bool Passes(int record, const TGridValueAt& valueAt) const;

    struct Node;

private:
    TGridFilter() = default;
    QString m_expression;
    std::unique_ptr<Node> m_root;
};

// The records in the order of one column: stable (equal values keep their order), NULLs last
// in both directions. Makes one key per record; the result takes the records' array.
std::vector<int> SortGridRecords(std::vector<int> records, int column, unsigned int typeOid, bool descending,
                                 const TGridValueAt& valueAt);
