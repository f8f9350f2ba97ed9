/*
 * Writes a spooled export as a dBase table. fieldOf() chooses each column's field type and width
 * from the sizes recorded with the column, and write() creates the file, adds all the fields and
 * only then fills the records that next() supplies. Fields and columns keep the same order, so one
 * index serves the field, the column and the value in a row. Except for character values, a write
 * that shapelib reports as failed ends the export with a TransferError.
 */
#include "DbfDataWriter.h"

#include <QFile>

#include <algorithm>

#include <shapefil.h>

namespace {

constexpr int MaxCharacters = 254;
constexpr int MaxNumberWidth = 20;

enum class DbfKind { Number, Logical, Date, Character };

struct DbfField
{
    DbfKind kind;
    int width;
    int decimals;
};

DbfField fieldOf(const SpooledColumn& c)
{
    switch (c.column.kind) {
    case ValueKind::Integer:
    case ValueKind::Number: {
        // The sign and the decimal point take a place each: 5 integer digits, a minus and 2
        // decimals need 5 + 1 + 3 = 9, as in -12345.67. A number column wider than the limit falls
        // through to a character field.
        const int width = c.integerDigits + (c.negative ? 1 : 0) + (c.decimals ? c.decimals + 1 : 0);
        if (c.plainNumbers && width <= MaxNumberWidth)
            return {DbfKind::Number, width, c.decimals};
        break;
    }
    case ValueKind::Boolean: return {DbfKind::Logical, 1, 0};
    case ValueKind::Date:
        if (c.plainDates)
            return {DbfKind::Date, 8, 0};
        break;
    default: break;
    }
    // A column with nothing but empty texts still gets a width of 1, and one with 1000 bytes gets
    // 254.
    return {DbfKind::Character, int(std::clamp<qsizetype>(c.maxTextBytes, 1, MaxCharacters)), 0};
}

} // namespace

void DbfDataWriter::write(const QList<SpooledColumn>& columns, qint64)
{
    QFile::remove(m_fileName);
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(m_fileName).constData(), "UTF-8");
    if (!dbf)
        throw TransferError(QStringLiteral("The file %1 could not be created").arg(m_fileName));
    // Closes the table on every way out, the exceptions included; closing also writes out the last
    // record and the final header.
    struct Closer
    {
        DBFHandle h;
        ~Closer() { DBFClose(h); }
    } closer{dbf};
    // A dBase field name has room for 10 characters.
    const QStringList names = fieldNames(columns, 10);
    QList<DbfField> fields;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const DbfField f = fieldOf(columns.at(c));
        const char native = f.kind == DbfKind::Number ? 'N' : f.kind == DbfKind::Logical ? 'L' : f.kind == DbfKind::Date ? 'D' : 'C';
        if (DBFAddNativeFieldType(dbf, names.at(c).toLatin1().constData(), native, f.width, f.decimals) < 0)
            throw TransferError(QStringLiteral("The file %1 could not take the column %2").arg(m_fileName, columns.at(c).column.name));
        fields << f;
    }
    PgRow row;
    int record = 0;
    QByteArray value;
    while (next(row)) {
        for (int c = 0; c < int(fields.size()); ++c) {
            const DbfField& f = fields.at(c);
            const PgValue& v = row.at(c);
            bool ok = true;
            if (v.isNull) {
                ok = DBFWriteNULLAttribute(dbf, record, c);
            } else {
                switch (f.kind) {
                case DbfKind::Number:
                    // The server's digits as they are, right-aligned: no trip through a double.
                    value = v.text.toLatin1().rightJustified(f.width, ' ');
                    // The value is copied from the left of the field, so the padding has to be in
                    // the string: 42 in a width of 5 is three blanks and 42.
                    ok = DBFWriteAttributeDirectly(dbf, record, c, value.data());
                    break;
                case DbfKind::Logical: ok = DBFWriteLogicalAttribute(dbf, record, c, v.text == QLatin1String("t") ? 'T' : 'F'); break;
                case DbfKind::Date:
                    value = v.text.toLatin1();
                    // The later dash goes first, so that position 4 still holds the other:
                    // 2024-01-31, 2024-0131, 20240131.
                    value.remove(7, 1).remove(4, 1);
                    ok = DBFWriteAttributeDirectly(dbf, record, c, value.data());
                    break;
                case DbfKind::Character:
                    value = utf8Prefix(formatted(v, columns.at(c)).toUtf8(), f.width);
                    // shapelib counts a cut value as a failure; the cut is ours and meant.
                    DBFWriteStringAttribute(dbf, record, c, value.constData());
                    break;
                }
            }
            if (!ok)
                throw TransferError(QStringLiteral("The file %1 could not be written (record %2)").arg(m_fileName).arg(record + 1));
        }
        ++record;
    }
}
