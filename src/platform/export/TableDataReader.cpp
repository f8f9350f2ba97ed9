#include "TableDataReader.h"

#include "TextDataReader.h"

QString importFormatName(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Text: return QStringLiteral("Text");
    case ImportFormat::Clipboard: return QStringLiteral("Clipboard");
    }
    return {};
}

QList<ImportFormat> importFormats()
{
    return {ImportFormat::Text, ImportFormat::Clipboard};
}

std::unique_ptr<TableDataReader> makeTableDataReader(ImportFormat format, const QString& fileName,
                                                     const ImportOptions& options, const QString& clipboard)
{
    switch (format) {
    case ImportFormat::Text: return std::make_unique<TextDataReader>(fileName, options);
    case ImportFormat::Clipboard: return std::make_unique<TextDataReader>(clipboard, options, true);
    }
    return nullptr;
}
