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
