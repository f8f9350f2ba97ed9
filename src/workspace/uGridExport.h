#pragma once

// Export to Excel of a result grid: the rows as the grid shows them (its order and filter) into an
// .xlsx workbook written row by row, typed cells, a new sheet with the titles past a sheet's
// row limit.

#include <QString>

#include <functional>

class TResultModel;

// Writes every row the model shows (rows not read yet are the caller's to read first). False
// with the reason in error.
bool ExportGridToXlsx(const TResultModel& model, const QString& fileName, QString* error,
                      qint64 rowsPerSheet = 1048576);

// Opens a written file with the desktop's program for it; tests put their own in.
extern std::function<void(const QString& fileName)> OpenExportedFile;
