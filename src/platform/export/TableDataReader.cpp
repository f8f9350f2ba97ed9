/*
 * Maps each import format to its name, its file dialog filter and the reader that handles it, and
 * holds the shared handling of a source's first record. A reader that has to read a record to
 * learn its field names passes it to TFirstRecord while opening; if it was data rather than
 * titles, it waits there until take() hands it back as the first row.
 */
#include "TableDataReader.h"

#include "DbfDataReader.h"
#include "HtmlDataReader.h"
#include "OdsDataReader.h"
#include "ParadoxDataReader.h"
#include "SpssDataReader.h"
#include "TextDataReader.h"
#include "VCalendarDataReader.h"
#include "XlsDataReader.h"
#include "XmlDataReader.h"

// The switch has no default, so a compiler can warn when a new format is left out. A number
// outside the enumeration gives an empty name.
QString importFormatName(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Text: return QStringLiteral("Text");
    case ImportFormat::Clipboard: return QStringLiteral("Clipboard");
    case ImportFormat::Xml: return QStringLiteral("XML");
    case ImportFormat::Html: return QStringLiteral("HTML");
    case ImportFormat::Dbase: return QStringLiteral("dBase");
    case ImportFormat::Ods: return QStringLiteral("ODS");
    case ImportFormat::Paradox: return QStringLiteral("Paradox");
    case ImportFormat::Spss: return QStringLiteral("SPSS");
    case ImportFormat::VCalendar: return QStringLiteral("vCalendar");
    case ImportFormat::Xls: return QStringLiteral("XLS");
    }
    return {};
}

// Qt separates filters by ";;". The clipboard has no file type of its own, so only "All files"
// remains for it.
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
    case ImportFormat::Paradox: own = QStringLiteral("Paradox (*.db)"); break;
    case ImportFormat::Spss: own = QStringLiteral("SPSS (*.sav)"); break;
    case ImportFormat::VCalendar: own = QStringLiteral("vCalendar (*.vcs *.ics)"); break;
    case ImportFormat::Xls: own = QStringLiteral("Excel 97-2003 (*.xls)"); break;
    }
    return own.isEmpty() ? QStringLiteral("All files (*)") : own + QStringLiteral(";;All files (*)");
}

// This order is for display alone and differs from the enumeration's, whose numbers are stored.
QList<ImportFormat> importFormats()
{
    return {ImportFormat::Paradox, ImportFormat::Dbase,     ImportFormat::Text,      ImportFormat::Html, ImportFormat::Xls, ImportFormat::Xml,
            ImportFormat::Spss,    ImportFormat::Clipboard, ImportFormat::VCalendar, ImportFormat::Ods};
}

// The caller owns the reader, which still has to be opened. A value outside the enumeration gives
// a null pointer.
std::unique_ptr<TableDataReader> makeTableDataReader(ImportFormat format, const QString& fileName,
                                                     const ImportOptions& options, const QString& clipboard)
{
    switch (format) {
    case ImportFormat::Text: return std::make_unique<TextDataReader>(fileName, options);
    // The clipboard's text takes the place of the file name, and the flag tells TextDataReader so.
    case ImportFormat::Clipboard: return std::make_unique<TextDataReader>(clipboard, options, true);
    case ImportFormat::Xml: return std::make_unique<XmlDataReader>(fileName, options);
    case ImportFormat::Html: return std::make_unique<HtmlDataReader>(fileName, options);
    case ImportFormat::Dbase: return std::make_unique<DbfDataReader>(fileName, options);
    case ImportFormat::Ods: return std::make_unique<OdsDataReader>(fileName, options);
    case ImportFormat::Paradox: return std::make_unique<ParadoxDataReader>(fileName, options);
    case ImportFormat::Spss: return std::make_unique<SpssDataReader>(fileName, options);
    case ImportFormat::VCalendar: return std::make_unique<VCalendarDataReader>(fileName, options);
    case ImportFormat::Xls: return std::make_unique<XlsDataReader>(fileName, options);
    }
    return nullptr;
}

// With titles the record is used up as names and is not kept, so it never comes back as data.
// Without them, three fields give Field1, Field2 and Field3.
QStringList TFirstRecord::names(const PgRow& first, bool titles, bool keep)
{
    QStringList out;
    if (titles) {
        for (const PgValue& v : first)
            out << v.text;
        return out;
    }
    if (keep)
        this->keep(first);
    for (qsizetype i = 1; i <= first.size(); ++i)
        out << QStringLiteral("Field%1").arg(i);
    return out;
}

// Holds one record only: a second call before take() replaces the first.
void TFirstRecord::keep(const PgRow& first)
{
    m_record = first;
    m_pending = true;
}

// Clearing the flag first makes this a one-time answer; when it is false, record is left
// untouched.
bool TFirstRecord::take(PgRow& record)
{
    if (!m_pending)
        return false;
    m_pending = false;
    record = m_record;
    return true;
}
