#include "TableDataReader.h"

#include "DbfDataReader.h"
#include "HtmlDataReader.h"
#include "OdsDataReader.h"
#include "TextDataReader.h"
#include "XmlDataReader.h"

QString importFormatName(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Text: return QStringLiteral("Text");
    case ImportFormat::Clipboard: return QStringLiteral("Clipboard");
    case ImportFormat::Xml: return QStringLiteral("XML");
    case ImportFormat::Html: return QStringLiteral("HTML");
    case ImportFormat::Dbase: return QStringLiteral("dBase");
    case ImportFormat::Ods: return QStringLiteral("ODS");
    }
    return {};
}

QString importFormatFilter(ImportFormat format)
{
    QString own;
    switch (format) {
    case ImportFormat::Text: own = QStringLiteral("Text (*.txt *.csv)"); break;
    case ImportFormat::Clipboard: break;
    case ImportFormat::Xml: own = QStringLiteral("XML (*.xml)"); break;
    case ImportFormat::Html: own = QStringLiteral("HTML (*.html *.htm)"); break;
    case ImportFormat::Dbase: own = QStringLiteral("dBase (*.dbf)"); break;
    case ImportFormat::Ods: own = QStringLiteral("OpenDocument spreadsheet (*.ods)"); break;
    }
    return own.isEmpty() ? QStringLiteral("All files (*)") : own + QStringLiteral(";;All files (*)");
}

QList<ImportFormat> importFormats()
{
    return {ImportFormat::Dbase, ImportFormat::Text, ImportFormat::Html, ImportFormat::Xml, ImportFormat::Clipboard, ImportFormat::Ods};
}

std::unique_ptr<TableDataReader> makeTableDataReader(ImportFormat format, const QString& fileName,
                                                     const ImportOptions& options, const QString& clipboard)
{
    switch (format) {
    case ImportFormat::Text: return std::make_unique<TextDataReader>(fileName, options);
    case ImportFormat::Clipboard: return std::make_unique<TextDataReader>(clipboard, options, true);
    case ImportFormat::Xml: return std::make_unique<XmlDataReader>(fileName, options);
    case ImportFormat::Html: return std::make_unique<HtmlDataReader>(fileName, options);
    case ImportFormat::Dbase: return std::make_unique<DbfDataReader>(fileName, options);
    case ImportFormat::Ods: return std::make_unique<OdsDataReader>(fileName, options);
    }
    return nullptr;
}
