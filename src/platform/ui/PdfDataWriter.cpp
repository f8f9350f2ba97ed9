/*
 * Writes exported rows as a table into a landscape A4 PDF. begin() opens the file, sets up the
 * page and fonts and draws the titles; row() formats each record and passes it to drawRow(), which
 * starts a new page when the record does not fit; end() completes the document and reports write
 * errors. begin() must come first, since the others use its painter and measures.
 */
#include "PdfDataWriter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Resolution = 300;
constexpr int Padding = 8; // device pixels around a cell's text
// Words stay whole where they fit a column; a longer one breaks anywhere.
QTextOption wrapping()
{
    QTextOption o(Qt::AlignLeft | Qt::AlignTop);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}
} // namespace

PdfDataWriter::PdfDataWriter(const QString& fileName, const ExportOptions& options)
    : m_options(options), m_file(fileName)
{
}

// When an export stops before end(), the painter must still be ended while the QPdfWriter it draws
// on exists.
PdfDataWriter::~PdfDataWriter()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PdfDataWriter::begin(const QList<ExportColumn>& columns)
{
    m_columns = columns;
    for (const ExportColumn& c : columns)
        m_titles << c.name;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TransferError(QStringLiteral("The file %1 could not be created: %2").arg(m_file.fileName(), m_file.errorString()));
    m_pdf = std::make_unique<QPdfWriter>(&m_file);
    m_pdf->setResolution(Resolution);
    m_pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    m_pdf->setTitle(m_options.table);
    m_pdf->setCreator(QStringLiteral("Korvalde"));
    if (!m_painter.begin(m_pdf.get()))
        throw TransferError(QStringLiteral("The file %1 could not be written").arg(m_file.fileName()));
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPointSizeF(7);
    m_bold = m_font;
    m_bold.setBold(true);
    const QRect page = m_painter.viewport();
    m_pageHeight = page.height();
    // All columns are equally wide; the max avoids a division by zero when there are none.
    m_columnWidth = page.width() / std::max<qsizetype>(columns.size(), 1);
    startPage();
}

void PdfDataWriter::startPage()
{
    // The painter's begin() already opened the first page, so newPage() is skipped while m_pages
    // is 0.
    if (m_pages++ && !m_pdf->newPage())
        throw TransferError(QStringLiteral("The file %1 could not be written").arg(m_file.fileName()));
    m_y = 0;
    // Passing true keeps drawRow() from breaking the page, so the two methods cannot call each
    // other endlessly.
    drawRow(m_titles, true);
}

int PdfDataWriter::heightOf(const QStringList& cells)
{
    int height = 0;
    // The huge height leaves the column width as the only limit, so the result is the full height
    // of the wrapped text.
    for (const QString& cell : cells)
        height = std::max(height, int(std::ceil(m_painter.boundingRect(QRectF(0, 0, m_columnWidth - 2 * Padding, 1 << 24), cell, wrapping()).height())));
    return height + 2 * Padding;
}

void PdfDataWriter::drawRow(const QStringList& cells, bool titles)
{
    m_painter.setFont(titles ? m_bold : m_font);
    // heightOf() measures with the painter's current font, so the font must be set before.
    int height = heightOf(cells);
    if (!titles && m_y + height > m_pageHeight && m_y > 0) {
        startPage();
        // startPage() drew the titles and left the bold font set.
        m_painter.setFont(m_font);
    }
    // A row taller than the rest of the page gets only what is left: with 2000 pixels and m_y at
    // 60, at most 1940.
    height = std::min(height, m_pageHeight - m_y);
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const QRect box(int(c) * m_columnWidth, m_y, m_columnWidth, height);
        m_painter.drawText(QRectF(box.adjusted(Padding, Padding, -Padding, -Padding)), cells.at(c), wrapping());
    }
    m_painter.drawLine(0, m_y + height, m_columnWidth * int(cells.size()), m_y + height);
    m_y += height;
}

void PdfDataWriter::row(const PgRow& values)
{
    QStringList cells;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        // A record with fewer values than columns is filled up with empty cells, which look the
        // same as nulls.
        const bool isNull = c >= values.size() || values.at(c).isNull;
        cells << (isNull ? QString() : formatValue(values.at(c).text, m_columns.at(c).kind, m_options.formats));
    }
    drawRow(cells, false);
}

void PdfDataWriter::end()
{
    // The order matters: ending the painter completes the PDF, and only after the writer is gone
    // does the file's state cover everything written.
    m_painter.end();
    m_pdf.reset();
    if (m_file.error() != QFileDevice::NoError || !m_file.flush())
        throw TransferError(QStringLiteral("The file %1 could not be written: %2").arg(m_file.fileName(), m_file.errorString()));
    m_file.close();
}

void installPdfDataWriter()
{
    installTableDataWriter(ExportFormat::Pdf, [](const QString& fileName, const ExportOptions& options) -> std::unique_ptr<TableDataWriter> {
        return std::make_unique<PdfDataWriter>(fileName, options);
    });
}
