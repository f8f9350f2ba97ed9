#pragma once

#include "TableDataReader.h"
#include "TableDataWriter.h"

#include <QString>
#include <QStringList>
#include <functional>

class PgConnection;

// A table as the user named it: schema and name as the catalog holds them.
struct TableName
{
    QString schema;
    QString table;
    QString qualified() const; // "schema"."table", quoted
};

// The tables of schema the export and import offer: ordinary and partitioned ones, without the
// code-control storage.
QStringList ListTransferTables(PgConnection& connection, const QString& schema);

// What the user chose or typed in the table combo: a listed name as it is; anything else read
// as SQL reads a name ("Sch""ema"."Ta;ble", s.t, MixedCase folded to lower case), unqualified
// meaning schema. Throws TransferError on text that is no name.
TableName ResolveTableName(const QString& typed, const QString& schema, const QStringList& listed);

// The columns of the table in order, with their types.
QList<ExportColumn> ReadTableColumns(PgConnection& connection, const TableName& table);

// Streams every row of the table into writer (COPY to the client: no more than a row in memory
// here). progress is told the rows so far now and then. Returns the number of rows. Throws
// PgError (the server's refusal, a cancel) or TransferError (the target).
qint64 ExportTableData(PgConnection& connection, const TableName& table, TableDataWriter& writer,
                       const std::function<void(qint64)>& progress = {});

struct ExportOutcome
{
    bool ok = false;
    qint64 rows = 0;
    QString message; // n + " row(s) exported." or why the export did not finish
};

// Exports the table in format into fileName (the clipboard target into *clipboard). An export
// that does not finish (a lost connection, a server that stops the COPY, a full disk) leaves no
// file that could pass for the table: the incomplete file is deleted, and the message says so
// in words, with the rows read until then and the reason.
ExportOutcome ExportTableToFile(PgConnection& connection, const TableName& table, ExportFormat format,
                                const QString& fileName, const ExportOptions& options, QString* clipboard = nullptr);

// Which source field fills which column of the table.
struct ImportMapping
{
    QString column;
    int field = -1; // index into the source's fields
};

struct ImportOutcome
{
    bool ok = false;
    qint64 rows = 0;
    QString message; // n + " row(s) imported." or "No row was imported: record n: reason"
};

// Loads every record of reader into the mapped columns with one COPY in the connection's
// transaction, under a savepoint: the first problem (a value that does not fit its column, the
// server's refusal, a broken file) loads nothing and leaves the rest of the transaction as it
// was. With auto-commit off the rows stay pending in the transaction the load opened or joined.
// progress is told the records read so far, first 0 and then now and then; when it answers false
// the load stops and loads nothing, as a cancelled one.
ImportOutcome ImportTableData(PgConnection& connection, const TableName& table, const QList<ImportMapping>& mapping,
                              TableDataReader& reader, const DataFormats& formats,
                              const std::function<bool(qint64)>& progress = {});
