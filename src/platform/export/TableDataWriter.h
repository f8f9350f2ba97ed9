#pragma once

#include "DataFormats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// A failure of a file or of its data, with the text the user is shown.
class TransferError : public std::runtime_error
{
public:
    explicit TransferError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct ExportColumn
{
    QString name;
    unsigned int typeOid = 0;
    ValueKind kind = ValueKind::Text;
};

// What every export target is told besides the rows.
struct ExportOptions
{
    DataFormats formats;
    bool byteOrderMark = true;
    QString recordSeparator = QStringLiteral("\r\n");
    bool titleRow = false;
    // Delimited text
    QChar fieldSeparator = QLatin1Char(';');
    QChar quote = QLatin1Char('"');
    // SQL
    bool createTable = false;
    QString terminator = QStringLiteral(";");
    QString commitText = QStringLiteral("COMMIT;");
    QString nullText = QStringLiteral("NULL");
    QString schema;    // with table: the INSERT's target, quoted and qualified
    QString table;
    QString tableDdl;  // the CREATE TABLE statement written first when createTable is set
};

// One export format: opened with the columns, given every row in turn, closed. Each method
// throws TransferError on failure; the file is then not to be trusted.
class TableDataWriter
{
public:
    virtual ~TableDataWriter() = default;
    virtual void begin(const QList<ExportColumn>& columns) = 0;
    virtual void row(const PgRow& values) = 0;
    virtual void end() = 0;
    // A writer that reads COPY's text form itself is given each row's line instead of row():
    // its values then need no decoding into strings on the way.
    virtual bool takesCopyLines() const { return false; }
    virtual void copyLine(const char* data, int size);
};

// The export targets that are built, by the name the wizard shows.
enum class ExportFormat { Sql, Text, Xlsx, Clipboard, Html, Rtf, Sylk, Dif, Ldif, Xml, Ods, Pdf, Dbase, Paradox, Spss };
QString exportFormatName(ExportFormat format);
QString exportFormatSuffix(ExportFormat format);
// Whether a format's file starts with a row of the column names: as ExportOptions::titleRow
// says, always (a sheet or page shows its titles), or never (the file names its fields in its
// own way).
enum class TitleRowUse { Optional, Always, Never };
TitleRowUse exportTitleRowUse(ExportFormat format);
// Whether ExportOptions::byteOrderMark reaches a format's output (text files that are read as
// Unicode by it); the others are binary, carry their encoding or must stay 8-bit.
bool exportTakesByteOrderMark(ExportFormat format);
// The formats that have a writer now (see installTableDataWriter).
QList<ExportFormat> exportFormats();

// A writer that needs a library this layer does not link (PDF draws with Qt Gui) is installed
// by the layer that does; until then its format is not offered.
using TableDataWriterFactory = std::unique_ptr<TableDataWriter> (*)(const QString& fileName, const ExportOptions& options);
void installTableDataWriter(ExportFormat format, TableDataWriterFactory factory);

// The writer of a format into fileName (the clipboard target writes the text into *clipboard).
std::unique_ptr<TableDataWriter> makeTableDataWriter(ExportFormat format, const QString& fileName,
                                                     const ExportOptions& options, QString* clipboard = nullptr);
