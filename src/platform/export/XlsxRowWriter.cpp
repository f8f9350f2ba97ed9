/*
 * Writes rows of typed values to an .xlsx workbook through libxlsxwriter, starting another sheet
 * with the same titles when one is full. open() creates the workbook and its formats, addRow()
 * adds the rows in order, and close() writes the file. cellFromPg() turns PostgreSQL's text into a
 * variant, and writeCell() picks the kind of cell by that variant's type; both fall back to text
 * for values a sheet's numbers or dates cannot hold. The state sits in Private, where a failure
 * sets failed and stops further rows.
 */
#include "XlsxRowWriter.h"

#include "DataFormats.h"
#include "SpooledDataWriter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What one cell of a sheet holds at most; a longer text is cut there (the file would not open).
constexpr int MaxCellChars = 32767;
// The widest column a sheet accepts, in characters.
constexpr double MaxColumnWidth = 255.0;
// Integers above this no longer survive as a double.
constexpr qint64 ExactIntegerLimit = qint64(1) << 53;

// The fixed widths in writeCell() (10, 19, 8 and 23 characters) are the lengths of what these
// formats show, so the two must change together. UTC stands in quotes so that a sheet shows it as
// plain letters.
const char* const DateFormat = "dd/mm/yyyy";
const char* const DateTimeFormat = "dd/mm/yyyy hh:mm:ss";
const char* const TimeFormat = "hh:mm:ss";
const char* const InstantFormat = "dd/mm/yyyy hh:mm:ss \"UTC\"";

// The years a sheet's day count holds as dates.
bool inSheetYears(const QDate& d)
{
    // The callers keep a date outside these years, such as 1899-12-31, as text; an invalid date
    // fails here too.
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

// Reads "hh:mm:ss[.fff]" of at most millisecond digits, 24:00:00 left out (a sheet's clock
// stops before it; a QTime would take it for midnight of the same day).
bool clockOf(QStringView text, QTime* time)
{
    // The size is tested first because at() may only be asked for positions that exist.
    if (text.size() < 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':') || text.startsWith(u"24"))
        return false;
    QStringView fraction;
    if (text.size() > 8) {
        if (text.at(8) != QLatin1Char('.'))
            return false;
        // Trailing zeros carry no value, so ".250000" shrinks to "25" and passes, while ".123456"
        // is refused and its caller keeps the text with all its digits.
        fraction = text.sliced(9);
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        if (fraction.size() > 3)
            return false;
    }
    const QTime t = QTime::fromString(text.first(8).toString(), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        return false;
    int ms = 0;
    // Missing digits count as zero, which scales the fraction to milliseconds: "25" goes 2, 25,
    // 250.
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
    if (ms < 0)
        return false;
    *time = t.addMSecs(ms);
    return true;
}

// "2024-02-29" of our era, four-digit years only.
bool dateOf(QStringView text, QDate* date)
{
    // The length test turns away years past 9999 and anything with a suffix. QDate then refuses
    // days that do not exist, such as 2023-02-29.
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return false;
    *date = QDate::fromString(text.toString(), QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

// The width a text asks for: its longest line.
int displayWidth(const QString& text)
{
    // For "ab\ncdef" the lines measure 2 and 4, so the result is 4. The loop also runs once for an
    // empty text, which gives 0. Lengths are in UTF-16 units, an estimate of the width rather than
    // a measurement.
    int widest = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        widest = std::max(widest, int(end - start));
        start = end + 1;
    }
    return widest;
}

} // namespace

// The workbook owns the sheets and formats these pointers name, so none of them may be used after
// workbook_close(). sheetRow counts the title row and restarts with each sheet; rows counts data
// rows alone, over all sheets.
struct XlsxRowWriter::Private
{
    QString fileName;
    qint64 rowsPerSheet = MaxRowsPerSheet;
    QByteArray fileNameBytes;
    QByteArray tempDir;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* titleFormat = nullptr;
    lxw_format* dateFormat = nullptr;
    lxw_format* dateTimeFormat = nullptr;
    lxw_format* timeFormat = nullptr;
    lxw_format* instantFormat = nullptr;
    QStringList titles;
    std::vector<int> widths; // of the current sheet
    qint64 sheetRow = 0;     // next row of the current sheet
    qint64 rows = 0;
    int sheets = 0;
    bool failed = false;
    bool closed = false;
    QString error;

    // Returns false so that a bool method can record the error and leave in one statement.
    bool fail(const QString& what, lxw_error code)
    {
        failed = true;
        error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(code)));
        return false;
    }

    void widen(size_t column, int chars)
    {
        if (column < widths.size())
            widths[column] = std::max(widths[column], chars);
    }

    void finishSheet()
    {
        if (!sheet)
            return;
        for (size_t c = 0; c < widths.size(); ++c) {
            // One character of padding is added, then the width is held between the library's
            // default and the maximum: a longest line of 40 gives 41, one of 3 gives the default,
            // one of 400 gives 255.
            const double width = std::min(MaxColumnWidth, std::max(LXW_DEF_COL_WIDTH, widths[c] + 1.0));
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        }
    }

    bool startSheet()
    {
        // The widths belong to the sheet being left, so they are applied before sheet and widths
        // are replaced. On the first call there is no sheet and nothing happens.
        finishSheet();
        sheet = workbook_add_worksheet(workbook, nullptr);
        if (!sheet) {
            failed = true;
            error = QStringLiteral("The sheet could not be added");
            return false;
        }
        ++sheets;
        sheetRow = 0;
        // Sized before the titles are written, because widen() ignores a column outside the
        // vector.
        widths.assign(size_t(titles.size()), 0);
        for (qsizetype c = 0; c < titles.size(); ++c) {
            const QString title = titles.at(c).left(MaxCellChars);
            const lxw_error code = worksheet_write_string(sheet, 0, lxw_col_t(c),
                title.toUtf8().constData(), titleFormat);
            if (code != LXW_NO_ERROR)
                return fail(QStringLiteral("The titles could not be written"), code);
            widen(size_t(c), displayWidth(title));
        }
        // Row 0 holds the titles, so data starts at row 1 even when there are no titles.
        sheetRow = 1;
        return true;
    }

    lxw_error writeText(lxw_row_t row, lxw_col_t col, const QString& text)
    {
        // Cut before it is measured, so the width reflects what the cell really holds.
        const QString cell = text.left(MaxCellChars);
        widen(col, displayWidth(cell));
        return worksheet_write_string(sheet, row, col, cell.toUtf8().constData(), nullptr);
    }

    lxw_error writeCell(lxw_row_t row, lxw_col_t col, const QVariant& value)
    {
        // A null leaves its cell unwritten but still counts as written without error, so the row
        // goes on.
        if (value.isNull() || !value.isValid())
            return LXW_NO_ERROR;
        switch (value.typeId()) {
        case QMetaType::Bool:
            // The lengths of TRUE and FALSE.
            widen(col, value.toBool() ? 4 : 5);
            return worksheet_write_boolean(sheet, row, col, value.toBool() ? 1 : 0, nullptr);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong: {
            const qint64 v = value.toLongLong();
            // A sheet stores numbers as doubles: 9007199254740993 would turn into
            // 9007199254740992, so beyond 2^53 either way the digits are written as text.
            if (v > ExactIntegerLimit || v < -ExactIntegerLimit)
                return writeText(row, col, QString::number(v));
            widen(col, int(QString::number(v).size()));
            return worksheet_write_number(sheet, row, col, double(v), nullptr);
        }
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const quint64 v = value.toULongLong();
            // Compared as unsigned, since a value above the signed range would turn negative in
            // the branch above.
            if (v > quint64(ExactIntegerLimit))
                return writeText(row, col, QString::number(v));
            widen(col, int(QString::number(v).size()));
            return worksheet_write_number(sheet, row, col, double(v), nullptr);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double v = value.toDouble();
            // A sheet has no number for infinity or NaN, so these are written as words.
            if (!std::isfinite(v))
                return writeText(row, col, value.toString());
            widen(col, int(QString::number(v, 'g', 15).size()));
            return worksheet_write_number(sheet, row, col, v, nullptr);
        }
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            if (!inSheetYears(d))
                return writeText(row, col, d.toString(QStringLiteral("yyyy-MM-dd")));
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
            widen(col, 10);
            return worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
        }
        case QMetaType::QDateTime: {
            const QDateTime t = value.toDateTime();
            const QDate d = t.date();
            const QTime tm = t.time();
            if (!t.isValid() || !inSheetYears(d))
                return writeText(row, col, t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            // The library takes seconds with their fraction, so 30 s and 250 ms become 30.25. The
            // format shows whole seconds, but the cell keeps the rest. The clock is written as it
            // stands, with no change of zone.
            lxw_datetime dt{d.year(), d.month(), d.day(), tm.hour(), tm.minute(),
                            tm.second() + tm.msec() / 1000.0};
            widen(col, 19);
            return worksheet_write_datetime(sheet, row, col, &dt, dateTimeFormat);
        }
        case QMetaType::QTime: {
            const QTime tm = value.toTime();
            if (!tm.isValid())
                return writeText(row, col, value.toString());
            // A date of zeros is a time of day alone.
            lxw_datetime dt{0, 0, 0, tm.hour(), tm.minute(), tm.second() + tm.msec() / 1000.0};
            widen(col, 8);
            return worksheet_write_datetime(sheet, row, col, &dt, timeFormat);
        }
        default:
            // The id of a type of our own is given out at run time and cannot be a case label,
            // hence the test under default.
            if (value.typeId() == qMetaTypeId<XlsxInstant>()) {
                const QDateTime t = value.value<XlsxInstant>().utc.toUTC();
                if (!t.isValid() || !inSheetYears(t.date()))
                    return writeText(row, col, t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" UTC"));
                lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                                t.time().second() + t.time().msec() / 1000.0};
                widen(col, 23);
                return worksheet_write_datetime(sheet, row, col, &dt, instantFormat);
            }
            return writeText(row, col, value.toString());
        }
    }
};

XlsxRowWriter::XlsxRowWriter(const QString& fileName, qint64 rowsPerSheet)
    : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    // Below two rows a sheet could hold nothing but its titles.
    d->rowsPerSheet = std::clamp<qint64>(rowsPerSheet, 2, MaxRowsPerSheet);
}

XlsxRowWriter::~XlsxRowWriter()
{
    // Releases a workbook that was left open. A failure cannot be reported from here, so a caller
    // who needs the outcome calls close() itself.
    if (d->workbook && !d->closed)
        close();
}

bool XlsxRowWriter::open(const QStringList& titles)
{
    if (d->workbook || d->failed) {
        d->failed = true;
        d->error = QStringLiteral("The workbook is already open");
        return false;
    }
    // Columns beyond what a sheet can hold are dropped here; addRow() limits its cells to the
    // titles, so their values go too.
    d->titles = titles.mid(0, LXW_COL_MAX);
    d->fileNameBytes = QDir::toNativeSeparators(d->fileName).toLocal8Bit();
    // Next to the file rather than in a /tmp that may live in memory: the sheet data of a large
    // table is as large as the table.
    d->tempDir = QDir::toNativeSeparators(QFileInfo(d->fileName).absolutePath()).toLocal8Bit();
    // With constant_memory the library keeps only the current row in memory and cannot go back to
    // an earlier one, so rows must be written in rising order, as sheetRow does. Zip64 lets the
    // parts of the file grow past 4 GB.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tempDir.data();
    options.use_zip64 = LXW_TRUE;
    d->workbook = workbook_new_opt(d->fileNameBytes.constData(), &options);
    if (!d->workbook) {
        d->failed = true;
        d->error = QStringLiteral("The file %1 could not be created").arg(d->fileName);
        return false;
    }
    d->titleFormat = workbook_add_format(d->workbook);
    format_set_bold(d->titleFormat);
    d->dateFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateFormat, DateFormat);
    d->dateTimeFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->dateTimeFormat, DateTimeFormat);
    d->timeFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->timeFormat, TimeFormat);
    d->instantFormat = workbook_add_format(d->workbook);
    format_set_num_format(d->instantFormat, InstantFormat);
    // The formats must exist by now, because the first sheet's titles use one of them.
    return d->startSheet();
}

bool XlsxRowWriter::addRow(const QVariantList& cells)
{
    if (!d->workbook || d->failed || d->closed)
        return false;
    // The limit includes the title row: with 1000 rows per sheet, 999 rows of data fit, and the
    // next one opens a new sheet.
    if (d->sheetRow >= d->rowsPerSheet && !d->startSheet())
        return false;
    const lxw_row_t row = lxw_row_t(d->sheetRow);
    // Cells without a title are ignored, and a row shorter than the titles leaves its last columns
    // empty.
    const qsizetype count = std::min(cells.size(), d->titles.size());
    for (qsizetype c = 0; c < count; ++c) {
        const lxw_error code = d->writeCell(row, lxw_col_t(c), cells.at(c));
        // The cells before the failing one are already in the sheet, but the row is not counted
        // and later calls are refused. The number in the message counts data rows from 1 across
        // the sheets.
        if (code != LXW_NO_ERROR)
            return d->fail(QStringLiteral("Row %1 could not be written").arg(d->rows + 1), code);
    }
    ++d->sheetRow;
    ++d->rows;
    return true;
}

bool XlsxRowWriter::close()
{
    // A repeated call does no work and gives the same outcome again.
    if (!d->workbook || d->closed)
        return !d->failed;
    d->closed = true;
    // The last sheet has no successor to set its column widths, so it happens here, before the
    // library writes the file.
    d->finishSheet();
    // The library frees the workbook even when this fails, so the pointer is cleared either way.
    const lxw_error code = workbook_close(d->workbook);
    d->workbook = nullptr;
    // An earlier failure keeps its message, since it is nearer the cause; the result is false in
    // both cases.
    if (code != LXW_NO_ERROR && !d->failed)
        d->fail(QStringLiteral("The file %1 could not be written").arg(d->fileName), code);
    return !d->failed;
}

QString XlsxRowWriter::errorString() const
{
    return d->error;
}

qint64 XlsxRowWriter::rowsWritten() const
{
    return d->rows;
}

int XlsxRowWriter::sheetCount() const
{
    return d->sheets;
}

QVariant XlsxRowWriter::cellFromPg(const QString& text, bool isNull, unsigned int typeOid)
{
    // writeCell() leaves the cell of an invalid variant empty, which keeps a null apart from a
    // zero or a false.
    if (isNull)
        return QVariant();
    // Type oids of the built-in types (pg_type.h), stable across server versions.
    enum : unsigned int {
        BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
        Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
        TimestampTzOid = 1184, NumericOid = 1700,
    };
    bool ok = false;
    switch (typeOid) {
    case BoolOid:
        if (text == QLatin1String("t"))
            return true;
        if (text == QLatin1String("f"))
            return false;
        return text;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid: {
        // The value becomes a 64-bit integer whatever the column's size; writeCell() decides later
        // whether it is small enough for a number.
        const qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(text);
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        // More significant digits than a double holds would change the value: keep the text.
        if (!fitsSpreadsheetNumber(text))
            return text;
        const double v = text.toDouble(&ok);
        return v;
    }
    case DateOid: {
        QDate v;
        // Values such as "infinity" or a date BC fail dateOf() and stay as PostgreSQL wrote them.
        return dateOf(text, &v) && inSheetYears(v) ? QVariant(v) : QVariant(text);
    }
    case TimeOid: {
        QTime v;
        return clockOf(text, &v) ? QVariant(v) : QVariant(text);
    }
    case TimestampOid:
    case TimestampTzOid: {
        // "2024-02-29 13:45:30.25", and for an instant its offset: "+05:30", "-00:53:28".
        QDate date;
        QTime time;
        if (text.size() < 19 || text.at(10) != QLatin1Char(' ') || !dateOf(QStringView(text).first(10), &date))
            return text; // infinity, BC, years past 9999
        // The search for the offset's sign starts after the date, whose own hyphens would match.
        // In "2024-02-29 13:45:30.25+05:30" it stops at 22, so the clock is the 11 characters from
        // position 11.
        qsizetype zone = 11;
        while (zone < text.size() && text.at(zone) != QLatin1Char('+') && text.at(zone) != QLatin1Char('-'))
            ++zone;
        // This also catches a trailing " BC", which ends up in the clock part and is no fraction.
        if (!clockOf(QStringView(text).sliced(11, zone - 11), &time))
            return text;
        if (typeOid == TimestampOid) {
            if (zone != text.size())
                return text;
            // The value has no zone. Marking it UTC keeps Qt from applying local time, where an
            // hour skipped by daylight saving does not exist; writeCell() then writes the same
            // date and clock.
            const QDateTime shown(date, time, Qt::UTC);
            return inSheetYears(date) ? QVariant(shown) : QVariant(text);
        }
        PgDateTime instant;
        if (!parsePgInstant(text, &instant))
            return text;
        // Dividing microseconds by 1000 loses nothing, since clockOf() has already refused finer
        // fractions. With an offset of +05:30, 13:45:30.25 becomes 08:15:30.25.
        const QDateTime utc(instant.date, QTime::fromMSecsSinceStartOfDay(int(instant.microsOfDay / 1000)), Qt::UTC);
        // The year is tested after the shift to UTC, which can cross a year's end: 1900-01-01
        // 00:30:00+01 falls in 1899 and stays text. XlsxInstant marks the value so that
        // writeCell() gives it the UTC format.
        return inSheetYears(utc.date()) ? QVariant::fromValue(XlsxInstant{utc}) : QVariant(text);
    }
    default:
        return text;
    }
}
