#include "sql/uGridRows.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {

// A small table of text cells; std::nullopt-like: a null is the QByteArray() (isNull).
struct Rows
{
    QList<TGridFilterColumn> columns;
    QList<QList<QByteArray>> cells;

    TGridValueAt at() const
    {
        return [this](int record, int column, bool* null, QByteArray&) -> QByteArrayView {
            const QByteArray& v = cells.at(record).at(column);
            *null = v.isNull();
            return v;
        };
    }
    std::vector<int> all() const
    {
        std::vector<int> r;
        for (int i = 0; i < cells.size(); ++i)
            r.push_back(i);
        return r;
    }
};

QByteArray null() { return QByteArray(); }

// id int, name text, born date, ok bool, amount numeric, code text holding digits
Rows sample()
{
    Rows r;
    r.columns = {{"id", 23}, {"Name", 25}, {"born", 1082}, {"ok", 16}, {"amount", 1700}, {"code", 25}};
    r.cells = {
        {"1", "ann", "2001-02-03", "t", "10.50", "9"},
        {"2", "Bob", "1999-12-31", "f", "9", "10"},
        {"3", null(), null(), null(), null(), null()},
        {"10", "bob", "2001-02-03", "t", "-0.5", "2"},
        {"9", "ann", "2020-01-01", "f", "100", "10"},
    };
    return r;
}

std::vector<int> filtered(const Rows& rows, const QString& expression, QString* error = nullptr)
{
    QString reason;
    auto f = TGridFilter::Parse(expression, rows.columns, &reason);
    if (error)
        *error = reason;
    std::vector<int> out;
    if (!f)
        return {-1};
    for (int r : rows.all())
        if (f->Passes(r, rows.at()))
            out.push_back(r);
    return out;
}

} // namespace

TEST(GridFilter, TheGrammarTypesEachComparisonByItsColumn)
{
    const Rows rows = sample();
    struct Case
    {
        const char* expression;
        std::vector<int> expected;
    };
    const QList<Case> cases = {
        {"id = 10", {3}},
        {"ID > 2", {2, 3, 4}},            // bare names in any case, numbers by value
        {"id >= 2 and id <= 9", {1, 2, 4}},
        {"id <> 1", {1, 2, 3, 4}},
        {"id != 1", {1, 2, 3, 4}},
        {"code > '9'", {}},               // text by text: "10" sorts before "9"
        {"code = '10'", {1, 4}},
        {"\"Name\" = 'bob'", {3}},        // case-sensitive values
        {"name like 'b%'", {3}},
        {"name like '_ob'", {1, 3}},
        {"name not like '%n%'", {1, 3}},
        {"name is null", {2}},
        {"name is not null", {0, 1, 3, 4}},
        {"not name = 'ann'", {1, 3}},     // a NULL row passes neither way
        {"ok = true", {0, 3}},
        {"ok = false or id = 3", {1, 2, 4}},
        {"born = '03/02/2001'", {0, 3}},  // dd/mm/yyyy
        {"born < '2000-01-01'", {1}},     // ISO
        {"born > '31/12/1999' and not (ok = true)", {4}},
        {"amount < 10", {1, 3}},
        {"amount = 10.5", {0}},
        {"amount > -1 and (id = 1 or id = 10)", {0, 3}},
        {"(id = 1 or id = 2) and (ok = false)", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        QString error;
        EXPECT_EQ(filtered(rows, QString::fromUtf8(c.expression), &error), c.expected);
        EXPECT_EQ(error, QString());
    }
}

TEST(GridFilter, ExpressionsItCannotReadGiveTheirReason)
{
    const Rows rows = sample();
    struct Case
    {
        const char* expression;
        const char* reason;
    };
    const QList<Case> cases = {
        {"nope = 1", "there is no column nope"},
        {"\"name\" = 'x'", "there is no column \"name\""},
        {"id = 'abc'", "'abc' is not a number"},
        {"born = 'yesterday'", "'yesterday' is not a date"},
        {"ok = 'maybe'", "'maybe' is not a Boolean"},
        {"name = 'open", "unterminated string at position 8"},
        {"id =", "the expression ends too soon"},
        {"(id = 1", "\")\" expected at position 8"},
        {"id 1", "an operator was expected at position 4, not \"1\""},
        {"id = 1 id = 2", "unexpected \"id\" at position 8"},
        {"name is 'x'", "NULL expected at position 9"},
        {"id ; 1", "unexpected \";\" at position 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        QString error;
        EXPECT_EQ(filtered(rows, QString::fromUtf8(c.expression), &error), std::vector<int>{-1});
        EXPECT_EQ(error, QString::fromUtf8(c.reason));
    }
}

TEST(GridSort, OrdersByTypeStablyWithNullsLast)
{
    const Rows rows = sample();
    struct Case
    {
        int column;
        bool descending;
        std::vector<int> expected;
    };
    const QList<Case> cases = {
        {0, false, {0, 1, 2, 4, 3}},   // 9 before 10 as numbers
        {0, true, {3, 4, 2, 1, 0}},
        {5, false, {1, 4, 3, 0, 2}},   // "10" before "2" before "9" as text; ties keep their order
        {5, true, {0, 3, 1, 4, 2}},    // NULL last downwards too
        {2, false, {1, 0, 3, 4, 2}},   // dates; equal dates keep their order
        {3, false, {1, 4, 0, 3, 2}},   // false before true
        {4, false, {3, 1, 0, 4, 2}},   // -0.5, 9, 10.50, 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(SortGridRecords(rows.all(), c.column, rows.columns.at(c.column).type, c.descending, rows.at()),
                  c.expected);
    }
}

TEST(GridSort, NumbersBeyondADoubleAndTimestampsCompareExactly)
{
    Rows rows;
    rows.columns = {{"n", 1700}, {"ts", 1184}};
    rows.cells = {
        {"12345678901234567890.2", "2024-03-31 03:10:00+02"},
        {"12345678901234567890.1", "2024-03-31 01:30:00+01"},
        {"-3", "2024-03-31 01:30:00.25+01"},
    };
    EXPECT_EQ(SortGridRecords(rows.all(), 0, 1700, false, rows.at()), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(SortGridRecords(rows.all(), 1, 1184, false, rows.at()), (std::vector<int>{1, 2, 0}));
}

// Where summer time ends, the same clock comes twice: zoned values order as instants, and a
// filter literal without an offset meets the clock shown.
TEST(GridSort, ZonedTimestampsOrderAsInstantsOnTheNightTheClocksGoBack)
{
    Rows rows;
    rows.columns = {{"ts", 1184}};
    rows.cells = {
        {"2024-11-03 01:30:00-04"},
        {"2024-11-03 01:10:00-05"},
        {"2024-11-03 01:50:00-05"},
        {"2024-11-03 10:40:00+05:30"},    // 05:10Z
        {"1900-01-01 05:53:28+05:53:28"}, // a local mean time, midnight UTC
    };
    EXPECT_EQ(SortGridRecords(rows.all(), 0, 1184, false, rows.at()), (std::vector<int>{4, 3, 0, 1, 2}));
    EXPECT_EQ(SortGridRecords(rows.all(), 0, 1184, true, rows.at()), (std::vector<int>{2, 1, 0, 3, 4}));
    // Some records only, in an order of their own (a filter's, rows inserted since the read).
    EXPECT_EQ(SortGridRecords({2, 4, 0}, 0, 1184, false, rows.at()), (std::vector<int>{4, 0, 2}));
    EXPECT_EQ(filtered(rows, "ts > '2024-11-03 01:20'"), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(filtered(rows, "ts < '2024-11-03 01:20:00-05'"), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(filtered(rows, "ts = '1900-01-01 00:00:00+00'"), (std::vector<int>{4}));
}

// Values a careless reading takes for others: a date before Christ, a numeric one double cannot
// tell from its neighbour, float -0. Sort and filter must both order them as the server does.
TEST(GridRows, BcDatesExactNumericAndMinusZeroCompareAsTheServerDoes)
{
    Rows rows;
    rows.columns = {{"d", 1082}, {"n", 1700}, {"f", 701}};
    rows.cells = {
        {"1900-01-01", "0.5", "0"},
        {"0100-01-01 BC", "0.50000000000000000020", "-0"},
        {"-infinity", "0.49999999999999999990", "-1e-300"},
        {"0044-03-15 BC", "-0.00", "NaN"},
    };
    EXPECT_EQ(SortGridRecords(rows.all(), 0, 1082, false, rows.at()), (std::vector<int>{2, 1, 3, 0}));
    EXPECT_EQ(SortGridRecords(rows.all(), 1, 1700, false, rows.at()), (std::vector<int>{3, 2, 0, 1}));
    EXPECT_EQ(SortGridRecords(rows.all(), 2, 701, false, rows.at()), (std::vector<int>{2, 0, 1, 3})) << "-0 ties with 0";
    struct Case
    {
        const char* expression;
        std::vector<int> expected;
    };
    const QList<Case> cases = {
        {"d < '1900-01-01'", {1, 2, 3}},
        {"d > '0100-01-01 BC'", {0, 3}},
        {"n <= 0.5", {0, 2, 3}},
        {"n > 0.5", {1}},
        {"n = 0", {3}},
        {"f = 0", {0, 1}},
        {"f < 0", {2}},
        {"f > 0", {3}}, // NaN above every number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        QString error;
        EXPECT_EQ(filtered(rows, QString::fromUtf8(c.expression), &error), c.expected);
        EXPECT_EQ(error, QString());
    }
}
