#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

// An instant (a timestamptz): written as its time in UTC, and its display format says "UTC", so
// that two instants the session's clock shows alike stay apart and no reader takes the cell
// for a wall clock of its own zone.
struct XlsxInstant
{
    QDateTime utc;
    bool operator==(const XlsxInstant& other) const { return utc == other.utc; }
};
Q_DECLARE_METATYPE(XlsxInstant)

// Writes rows one after the other into an .xlsx workbook, holding no more than the row being
// written in memory (the workbook's sheet data goes to temporary files), so that a table of any
// size can be written.
//
//   XlsxRowWriter out(fileName);
//   out.open(titles);           // row 1 of every sheet
//   out.addRow(cells);          // typed by the QVariant's type, see addRow()
//   if (!out.close()) ... out.errorString()
//
// A sheet holds at most rowsPerSheet rows counting its title row; the next row starts a new
// sheet that repeats the titles. Column widths follow the longest text written in each column.
class XlsxRowWriter
{
public:
    static constexpr qint64 MaxRowsPerSheet = 1048576;

    explicit XlsxRowWriter(const QString& fileName, qint64 rowsPerSheet = MaxRowsPerSheet);
    ~XlsxRowWriter(); // closes the workbook when close() was not called
    XlsxRowWriter(const XlsxRowWriter&) = delete;
    XlsxRowWriter& operator=(const XlsxRowWriter&) = delete;

    // Creates the workbook and its first sheet with the titles in row 1. False on failure.
    bool open(const QStringList& titles);
    // One row, a cell per title (missing cells stay empty, extra ones are ignored):
    //   null or invalid QVariant           empty cell
    //   bool                               Boolean
    //   integers, double                   number (integers beyond 2^53 and NaN/infinity as text)
    //   QDate, QDateTime, QTime            date/time with a display format (before 1900: text)
    //   XlsxInstant                        its UTC time, the display format ending in "UTC"
    //   anything else                      its text (cut at the 32,767 characters a cell holds)
    // False once the writer has failed.
    bool addRow(const QVariantList& cells);
    // Writes the column widths and assembles the file. False on failure; the file is then not
    // to be trusted.
    bool close();

    QString errorString() const;
    qint64 rowsWritten() const; // data rows, titles not counted
    int sheetCount() const;

    // The typed cell for a value in PostgreSQL's text output of a column of type typeOid:
    // integers, float and numeric (text when it has more digits than a double keeps exactly),
    // bool, date, time, timestamp and timestamptz (an XlsxInstant) are typed; other types stay
    // text. A value a spreadsheet's day count cannot hold exactly (before 1900 or after 9999,
    // before Christ, infinity, 24:00:00, finer than a millisecond) stays the server's text,
    // which says what it is.
    static QVariant cellFromPg(const QString& text, bool isNull, unsigned int typeOid);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
