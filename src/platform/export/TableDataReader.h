#pragma once

#include "DataFormats.h"
#include "TableDataWriter.h"

#include <QStringList>
#include <memory>

struct ImportOptions
{
    DataFormats formats;
    bool titleRow = false; // the first record names the fields
    QChar fieldSeparator = QLatin1Char(';');
    QChar quote = QLatin1Char('"');
    // XML: the root element, and the elements of a record with its fields as child elements or
    // as attributes.
    QString xmlRootTag = QStringLiteral("RECORDS");
    QString xmlRecordTag = QStringLiteral("RECORD");
    QString xmlRowTag = QStringLiteral("ROW");
};

// One import source, read a record at a time so that a file of any size can be loaded. Each
// method throws TransferError when the source cannot be read.
class TableDataReader
{
public:
    virtual ~TableDataReader() = default;
    // Opens the source; the names of its fields ("Field1"... when it has none).
    virtual QStringList open() = 0;
    // The next record, false at the end. A field the source leaves empty is null.
    virtual bool next(PgRow& record) = 0;
};

// The first record a source reads while it opens: its field names when it holds titles, else
// data that the source's next() hands back before any other record.
class TFirstRecord
{
public:
    // The names: the record's values when titles, else "Field1"... for each of its fields; a
    // data record is kept when keep.
    QStringList names(const PgRow& first, bool titles, bool keep = true);
    // Keeps a data record (for a source that names its fields otherwise).
    void keep(const PgRow& first);
    // The kept record, once: false when none is waiting.
    bool take(PgRow& record);

private:
    PgRow m_record;
    bool m_pending = false;
};

// Stored by number in saved specifications: new formats go at the end.
enum class ImportFormat { Text, Clipboard, Xml, Html, Dbase, Ods, Paradox, Spss, VCalendar, Xls };
QString importFormatName(ImportFormat format);
// The open dialog's filter for files of format.
QString importFormatFilter(ImportFormat format);
// The formats that are built, in the wizard's order.
QList<ImportFormat> importFormats();
// The reader of fileName in format (the clipboard source reads clipboard).
std::unique_ptr<TableDataReader> makeTableDataReader(ImportFormat format, const QString& fileName,
                                                     const ImportOptions& options, const QString& clipboard = {});
