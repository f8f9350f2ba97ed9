#include "TableDataWriter.h"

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
    }
    return nullptr;
}
