// Export to Excel of a result grid, read back from the file: titles, the rows in the grid's order
// and filter, typed cells, NULL empty, and a second sheet with the titles past a sheet's limit.
#include "workspace/uGridExport.h"
#include "common/uSqlTabResultModel.h"
#include "common/uStatementRun.h"

#include "sql/uGridRows.h"
#include "support/PgTestDatabase.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Cell
{
    QString type;  // t attribute: empty for a number, "b" for a Boolean, text otherwise
    QString value;
    QString style;
};

// One sheet's cells by reference ("A1"); empty when the workbook has no such sheet.
QMap<QString, Cell> readSheet(const QString& file, int number)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number)});
    unzip.waitForFinished(60000);
    QMap<QString, Cell> cells;
    const QByteArray xml = unzip.readAllStandardOutput();
    if (unzip.exitCode() != 0)
        return cells;
    QXmlStreamReader reader(xml);
    QString ref;
    Cell cell;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("c")) {
                ref = reader.attributes().value(QLatin1String("r")).toString();
                cell = Cell{reader.attributes().value(QLatin1String("t")).toString(), QString(),
                            reader.attributes().value(QLatin1String("s")).toString()};
            } else if (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")) {
                cell.value = reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("c")) {
            cells.insert(ref, cell);
        }
    }
    return cells;
}

} // namespace

TEST(ResultGridExport, TheRowsShownGoToTheWorkbookTypedWithTitlesOnEverySheet)
{
    PgConnection c = PgTestDatabase::instance().connectSuper();
    c.setAutoCommit(false);
    std::unique_ptr<TResultCursor> rows = TResultCursor::Open(
        c,
        QStringLiteral("select g as id, 'name ' || g as name, g % 2 = 0 as even, date '2024-01-31' + g as day,"
                       " case when g = 3 then null else g * 1.5 end as amount"
                       " from generate_series(1, 6) g"),
        {}, QStringLiteral("export1"), 0);
    TResultModel model;
    model.setCursor(rows.get());
    QString error;
    QList<TGridFilterColumn> columns;
    for (int i = 0; i < model.columnCount(); ++i)
        columns << TGridFilterColumn{model.columnName(i), rows->columnType(i)};
    model.setFilter(TGridFilter::Parse(QStringLiteral("id <> 2"), columns, &error));
    model.Sort(0, true); // 6 5 4 3 1

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
    ASSERT_TRUE(ExportGridToXlsx(model, file, &error, 4)) << error.toStdString();

    const QMap<QString, Cell> first = readSheet(file, 1);
    const QMap<QString, Cell> second = readSheet(file, 2);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(readSheet(file, 3).isEmpty());
    for (const auto* sheet : {&first, &second}) {
        EXPECT_EQ(sheet->value("A1").value, QStringLiteral("id"));
        EXPECT_EQ(sheet->value("E1").value, QStringLiteral("amount"));
    }
    // Sheet 1: titles and 3 rows (6, 5, 4); sheet 2: titles and the rest (3, 1).
    EXPECT_EQ(first.value("A2").value, QStringLiteral("6"));
    EXPECT_EQ(first.value("A2").type, QString());        // a number
    EXPECT_EQ(first.value("B2").value, QStringLiteral("name 6"));
    EXPECT_EQ(first.value("C2").type, QStringLiteral("b"));
    EXPECT_EQ(first.value("C2").value, QStringLiteral("1"));
    EXPECT_EQ(first.value("D2").type, QString());        // a date is a number with a date style
    EXPECT_FALSE(first.value("D2").style.isEmpty());
    EXPECT_EQ(first.value("E2").value, QStringLiteral("9"));
    EXPECT_EQ(first.value("A4").value, QStringLiteral("4"));
    EXPECT_FALSE(first.contains(QStringLiteral("A5")));
    EXPECT_EQ(second.value("A2").value, QStringLiteral("3"));
    EXPECT_FALSE(second.contains(QStringLiteral("E2")));   // NULL: an empty cell
    EXPECT_EQ(second.value("A3").value, QStringLiteral("1"));
    EXPECT_FALSE(second.contains(QStringLiteral("A4")));
    model.setCursor(nullptr);
}
