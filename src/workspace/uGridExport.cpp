/*
 * Streams a result model into an .xlsx file: titles and column types are gathered once, then each
 * row becomes typed cells for XlsxRowWriter. The flag ok stops the loop at the first failure, and
 * the writer's error text is returned at the end.
 */
#include "uGridExport.h"

#include "common/uSqlTabResultModel.h"
#include "common/uStatementRun.h"

#include "platform/export/XlsxRowWriter.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVariantList>

std::function<void(const QString& fileName)> OpenExportedFile = [](const QString& fileName) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
};

bool ExportGridToXlsx(const TResultModel& model, const QString& fileName, QString* error, qint64 rowsPerSheet)
{
    TResultCursor* cursor = model.cursor();
    const int columns = model.columnCount();
    QStringList titles;
    QList<unsigned int> types;
    for (int c = 0; c < columns; ++c) {
        titles << model.columnName(c);
        types << (cursor ? cursor->columnType(c) : 0);
    }
    XlsxRowWriter out(fileName, rowsPerSheet);
    bool ok = out.open(titles);
    QVariantList cells;
    cells.reserve(columns);
    for (int r = 0; ok && r < model.rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < columns; ++c) {
            // The null flag travels beside the text, so a null stays distinct from an empty
            // string.
            const bool null = model.isNull(r, c);
            cells << XlsxRowWriter::cellFromPg(null ? QString() : model.text(r, c), null, types.at(c));
        }
        ok = out.addRow(cells);
    }
    // close() stands first so that it runs even after a failed row; swapped, && would skip it.
    ok = out.close() && ok;
    if (!ok && error)
        *error = out.errorString();
    return ok;
}
