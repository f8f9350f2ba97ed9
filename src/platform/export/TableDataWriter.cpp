/*
 * Maps an ExportFormat to its name, suffix and writer, and answers questions about a format before
 * a writer exists. Name, suffix and installed factory sit in one table that rowOf searches, while
 * the title row, the byte-order mark and the built-in writers are decided by code on the enum
 * itself. A factory given to installTableDataWriter stays in that table, so it has to be there
 * before exportFormats is asked for the list or makeTableDataWriter for that format's writer.
 */
#include "TableDataWriter.h"

#include "DbfDataWriter.h"
#include "DifDataWriter.h"
#include "HtmlDataWriter.h"
#include "LdifDataWriter.h"
#include "OdsDataWriter.h"
#include "ParadoxDataWriter.h"
#include "RtfDataWriter.h"
#include "SpssDataWriter.h"
#include "SqlDataWriter.h"
#include "SylkDataWriter.h"
#include "TextDataWriter.h"
#include "XlsxDataWriter.h"
#include "XmlDataWriter.h"

namespace {
struct FormatRow
{
    ExportFormat format;
    const char* name;
    const char* suffix;
    // Set for the formats whose writer another layer installs.
    TableDataWriterFactory installed;
    // Keeps the format out of exportFormats until installed is set; PDF is the one row that has
    // it.
    bool needsInstall;
};
// Not const, since installTableDataWriter writes into it. The order of the rows is the order
// exportFormats returns: once installed, PDF comes between XML and Clipboard. A new format needs a
// row here as well as its cases in the switches below.
FormatRow kFormats[] = {
    {ExportFormat::Sql, "SQL", "sql", nullptr, false},
    {ExportFormat::Text, "Text", "txt", nullptr, false},
    {ExportFormat::Xlsx, "Excel 2007", "xlsx", nullptr, false},
    {ExportFormat::Ods, "OpenOffice", "ods", nullptr, false},
    {ExportFormat::Xml, "XML", "xml", nullptr, false},
    {ExportFormat::Pdf, "PDF", "pdf", nullptr, true},
    {ExportFormat::Clipboard, "Clipboard", "", nullptr, false},
    {ExportFormat::Html, "HTML", "html", nullptr, false},
    {ExportFormat::Rtf, "RTF", "rtf", nullptr, false},
    {ExportFormat::Sylk, "SYLK", "slk", nullptr, false},
    {ExportFormat::Dif, "DIF", "dif", nullptr, false},
    {ExportFormat::Ldif, "LDIF", "ldif", nullptr, false},
    {ExportFormat::Dbase, "dBase", "dbf", nullptr, false},
    {ExportFormat::Paradox, "Paradox", "db", nullptr, false},
    {ExportFormat::Spss, "SPSS", "sav", nullptr, false},
};
FormatRow& rowOf(ExportFormat format)
{
    for (FormatRow& r : kFormats)
        if (r.format == format)
            return r;
    // Reached by a format without a row, which then goes by the SQL row's name and suffix; the
    // returned reference is valid either way.
    return kFormats[0];
}
} // namespace

// The way for writers that take decoded values: the line is parsed into a new PgRow and passed on
// to row(), so such a writer implements row() alone.
void TableDataWriter::copyLine(const char* data, int size)
{
    PgRow values;
    parseCopyRow(data, size, values);
    row(values);
}

QString exportFormatName(ExportFormat format) { return QString::fromUtf8(rowOf(format).name); }
QString exportFormatSuffix(ExportFormat format) { return QString::fromUtf8(rowOf(format).suffix); }

TitleRowUse exportTitleRowUse(ExportFormat format)
{
    // Without a default, a compiler that checks enum switches can point out a new format nobody
    // decided on.
    switch (format) {
    case ExportFormat::Text:
    case ExportFormat::Clipboard: return TitleRowUse::Optional;
    case ExportFormat::Xlsx:
    case ExportFormat::Html:
    case ExportFormat::Rtf:
    case ExportFormat::Sylk:
    case ExportFormat::Dif:
    case ExportFormat::Ods:
    case ExportFormat::Pdf: return TitleRowUse::Always;
    case ExportFormat::Sql:
    case ExportFormat::Ldif:
    case ExportFormat::Xml:
    case ExportFormat::Dbase:
    case ExportFormat::Paradox:
    case ExportFormat::Spss: break;
    }
    return TitleRowUse::Never;
}

bool exportTakesByteOrderMark(ExportFormat format)
{
    return format == ExportFormat::Sql || format == ExportFormat::Text || format == ExportFormat::Html;
}

QList<ExportFormat> exportFormats()
{
    QList<ExportFormat> all;
    for (const FormatRow& r : kFormats)
        if (!r.needsInstall || r.installed)
            all << r.format;
    return all;
}

// A later call replaces the format's factory, and a null one takes PDF off the list again. The
// factory is used just for a format that the switch in makeTableDataWriter does not build itself.
void installTableDataWriter(ExportFormat format, TableDataWriterFactory factory)
{
    rowOf(format).installed = factory;
}

std::unique_ptr<TableDataWriter> makeTableDataWriter(ExportFormat format, const QString& fileName,
                                                     const ExportOptions& options, QString* clipboard)
{
    switch (format) {
    case ExportFormat::Sql: return std::make_unique<SqlDataWriter>(fileName, options);
    case ExportFormat::Text: return std::make_unique<TextDataWriter>(fileName, options);
    case ExportFormat::Xlsx: return std::make_unique<XlsxDataWriter>(fileName);
    // The pointer selects the other TextDataWriter constructor, which separates by tabs; fileName
    // plays no part here.
    case ExportFormat::Clipboard: return std::make_unique<TextDataWriter>(clipboard, options);
    case ExportFormat::Html: return std::make_unique<HtmlDataWriter>(fileName, options, options.byteOrderMark);
    case ExportFormat::Rtf: return std::make_unique<RtfDataWriter>(fileName, options, false);
    case ExportFormat::Sylk: return std::make_unique<SylkDataWriter>(fileName, options, false);
    case ExportFormat::Dif: return std::make_unique<DifDataWriter>(fileName, options, false);
    case ExportFormat::Ldif: return std::make_unique<LdifDataWriter>(fileName, options, false);
    case ExportFormat::Xml: return std::make_unique<XmlDataWriter>(fileName, options);
    case ExportFormat::Ods: return std::make_unique<OdsDataWriter>(fileName, options);
    case ExportFormat::Dbase: return std::make_unique<DbfDataWriter>(fileName, options);
    case ExportFormat::Paradox: return std::make_unique<ParadoxDataWriter>(fileName, options);
    case ExportFormat::Spss: return std::make_unique<SpssDataWriter>(fileName, options);
    case ExportFormat::Pdf: break;
    }
    // PDF leaves the switch and arrives here. With no factory installed the pointer is null and
    // the call ends in the TransferError below, never in a null writer.
    if (TableDataWriterFactory make = rowOf(format).installed)
        return make(fileName, options);
    throw TransferError(QStringLiteral("There is no writer of %1 files here").arg(exportFormatName(format)));
}
