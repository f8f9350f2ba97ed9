#include "TableDataWriter.h"

#include "MarkupDataWriters.h"
#include "SqlDataWriter.h"
#include "TextDataWriter.h"
#include "XlsxDataWriter.h"

namespace {
struct FormatRow
{
    ExportFormat format;
    const char* name;
    const char* suffix;
};
const FormatRow kFormats[] = {
    {ExportFormat::Sql, "SQL", "sql"},
    {ExportFormat::Text, "Text", "txt"},
    {ExportFormat::Xlsx, "Excel 2007", "xlsx"},
    {ExportFormat::Clipboard, "Clipboard", ""},
    {ExportFormat::Html, "HTML", "html"},
    {ExportFormat::Rtf, "RTF", "rtf"},
    {ExportFormat::Sylk, "SYLK", "slk"},
    {ExportFormat::Dif, "DIF", "dif"},
    {ExportFormat::Ldif, "LDIF", "ldif"},
};
const FormatRow& rowOf(ExportFormat format)
{
    for (const FormatRow& r : kFormats)
        if (r.format == format)
            return r;
    return kFormats[0];
}
} // namespace

QString exportFormatName(ExportFormat format) { return QString::fromUtf8(rowOf(format).name); }
QString exportFormatSuffix(ExportFormat format) { return QString::fromUtf8(rowOf(format).suffix); }

QList<ExportFormat> exportFormats()
{
    QList<ExportFormat> all;
    for (const FormatRow& r : kFormats)
        all << r.format;
    return all;
}

std::unique_ptr<TableDataWriter> makeTableDataWriter(ExportFormat format, const QString& fileName,
                                                     const ExportOptions& options, QString* clipboard)
{
    switch (format) {
    case ExportFormat::Sql: return std::make_unique<SqlDataWriter>(fileName, options);
    case ExportFormat::Text: return std::make_unique<TextDataWriter>(fileName, options);
    case ExportFormat::Xlsx: return std::make_unique<XlsxDataWriter>(fileName);
    case ExportFormat::Clipboard: return std::make_unique<TextDataWriter>(clipboard, options);
    case ExportFormat::Html: return std::make_unique<HtmlDataWriter>(fileName, options, options.byteOrderMark);
    case ExportFormat::Rtf: return std::make_unique<RtfDataWriter>(fileName, options, false);
    case ExportFormat::Sylk: return std::make_unique<SylkDataWriter>(fileName, options, false);
    case ExportFormat::Dif: return std::make_unique<DifDataWriter>(fileName, options, false);
    case ExportFormat::Ldif: return std::make_unique<LdifDataWriter>(fileName, options, false);
    }
    return nullptr;
}
