#pragma once

#include "platform/export/TableDataWriter.h"

#include <QFile>
#include <QFont>
#include <QList>
#include <QPainter>
#include <memory>

class QPdfWriter;

// PDF: A4 landscape pages of a table, the titles on top of each page, every value in the
// user's formats wrapped within its column. Each page is drawn when its rows are known and
// goes to the file at the next page, so that memory stays the same whatever the table's size.
// A row taller than a page is cut at the page's end.
class PdfDataWriter : public TableDataWriter
{
public:
    PdfDataWriter(const QString& fileName, const ExportOptions& options);
    ~PdfDataWriter() override;
    void begin(const QList<ExportColumn>& columns) override;
    void row(const PgRow& values) override;
    void end() override;

private:
    void drawRow(const QStringList& cells, bool titles);
    int heightOf(const QStringList& cells);
    void startPage();
    ExportOptions m_options;
    QFile m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPainter m_painter;
    QFont m_font;
    QFont m_bold;
    QList<ExportColumn> m_columns;
    QStringList m_titles;
    int m_columnWidth = 0;
    int m_y = 0;
    int m_pageHeight = 0;
    int m_pages = 0;
};

// Offers PDF among the export formats (the plain layer cannot draw).
void installPdfDataWriter();
