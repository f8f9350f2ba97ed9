/*
 * Moves whole tables between the server and a writer or reader with COPY, one record at a time.
 * Export reads the columns, switches the session to ISO dates, opens the writer and feeds it each
 * COPY line, parsed or raw as the writer prefers. Import checks the mapping, then turns the
 * reader's records into COPY lines in chunks as the connection asks for them. ExportTableToFile
 * and ImportTableData turn transfer and server errors into an outcome with a message.
 */
#include "TableDataTransfer.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The user stopped the load.
struct Cancelled
{
};

// A value that does not fit its column, found before the server saw it.
struct RecordError
{
    // Counted from 1, in the order the reader gives the records.
    qint64 record;
    QString reason;
};

// Reads one name as SQL does: "quoted" with "" for a quote, or bare and folded to lower case.
bool readName(const QString& text, qsizetype& at, QString& name)
{
    // Leaves at just behind the name, where the caller looks for a dot. False means no name starts
    // here, it is empty, or its quote is not closed.
    name.clear();
    if (at < text.size() && text.at(at) == QLatin1Char('"')) {
        for (++at; at < text.size(); ++at) {
            if (text.at(at) == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" reads as a"b. The extra step skips the
                // second, which would otherwise end the name.
                if (at + 1 < text.size() && text.at(at + 1) == QLatin1Char('"')) {
                    name += QLatin1Char('"');
                    ++at;
                } else {
                    ++at;
                    return !name.isEmpty();
                }
            } else {
                name += text.at(at);
            }
        }
        return false;
    }
    const qsizetype start = at;
    while (at < text.size()) {
        const QChar c = text.at(at);
        // Digits and "$" may follow but not lead: t1 is a name, 1t is not.
        const bool ok = c.isLetter() || c == QLatin1Char('_') || (at > start && (c.isDigit() || c == QLatin1Char('$')));
        if (!ok)
            break;
        ++at;
    }
    name = text.mid(start, at - start).toLower();
    return !name.isEmpty();
}

// The session must spell dates as ISO for the writers; a user's other DateStyle is put back.
class IsoDates
{
public:
    explicit IsoDates(PgConnection& c) : m_c(c)
    {
        m_old = c.query(QStringLiteral("select current_setting('DateStyle')")).value(0, 0);
        // Only the output style matters, so "ISO, MDY" stays as it is, while "German, DMY" is
        // replaced and remembered.
        if (!m_old.startsWith(QLatin1String("ISO")))
            set(QStringLiteral("ISO, DMY"));
        else
            m_old.clear();
    }
    ~IsoDates()
    {
        if (m_old.isEmpty())
            return;
        // A destructor must not throw, least of all while another exception is on its way, so a
        // failure to restore is dropped.
        try {
            set(m_old);
        } catch (const PgError&) {
        }
    }
    IsoDates(const IsoDates&) = delete;
    IsoDates& operator=(const IsoDates&) = delete;

private:
    void set(const QString& style)
    {
        // The false makes the setting last for the session rather than the current transaction,
        // which is why it has to be put back.
        m_c.query(QStringLiteral("select set_config('DateStyle', :style, false)"), {{QStringLiteral("style"), style}});
    }
    PgConnection& m_c;
    // Empty when there is nothing to restore.
    QString m_old;
};

// A writer that notes when its target has been opened (and a file of that name replaced).
class Begun : public TableDataWriter
{
public:
    Begun(TableDataWriter& writer, bool& begun) : m_writer(writer), m_begun(begun) {}
    void begin(const QList<ExportColumn>& columns) override
    {
        // The flag is set only after begin() returns, so an exception from it leaves begun false.
        m_writer.begin(columns);
        m_begun = true;
    }
    void row(const PgRow& values) override { m_writer.row(values); }
    void end() override { m_writer.end(); }
    // Passed on like the rest, so that ExportTableData picks the path the wrapped writer wants.
    bool takesCopyLines() const override { return m_writer.takesCopyLines(); }
    void copyLine(const char* data, int size) override { m_writer.copyLine(data, size); }

private:
    TableDataWriter& m_writer;
    bool& m_begun;
};

} // namespace

QString TableName::qualified() const
{
    return quoteQualified(schema, table);
}

QStringList ListTransferTables(PgConnection& connection, const QString& schema)
{
    // Relation kinds r and p are ordinary and partitioned tables; views, indexes and sequences
    // stay out.
    return connection
        .query(QStringLiteral("select c.relname::text as tablename from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                              "where c.relkind in ('r', 'p') and n.nspname = :asschema "
                              "and c.relname not in ('xx_source_control', 'xx_source_control_config', 'xx_source_control_user') "
                              "order by c.relname"),
               {{QStringLiteral("asschema"), schema}})
        .column(0);
}

TableName ResolveTableName(const QString& typed, const QString& schema, const QStringList& listed)
{
    // A name from the list is taken literally, so a table really called My.Table is not split at
    // its dot. Other text is read by SQL's rules: Sales.Orders becomes sales and orders,
    // "Sales"."Orders" keeps its capitals.
    if (listed.contains(typed))
        return {schema, typed};
    const QString text = typed.trimmed();
    QStringList parts;
    qsizetype at = 0;
    for (;;) {
        QString name;
        if (!readName(text, at, name))
            break;
        parts << name;
        if (at < text.size() && text.at(at) == QLatin1Char('.')) {
            ++at;
            continue;
        }
        break;
    }
    // Text left over behind the last name, no name at all, or more than schema and table is
    // refused, as in a.b.c.
    if (at != text.size() || parts.isEmpty() || parts.size() > 2)
        throw TransferError(QStringLiteral("\"%1\" is not a table name").arg(typed));
    if (parts.size() == 1)
        return {schema, parts.first()};
    return {parts.at(0), parts.at(1)};
}

QList<ExportColumn> ReadTableColumns(PgConnection& connection, const TableName& table)
{
    // No row is fetched: the empty result still describes its columns, in the order select * gives
    // them.
    const PgResult r = connection.query(QStringLiteral("select * from %1 limit 0").arg(table.qualified()));
    QList<ExportColumn> columns;
    for (int c = 0; c < r.columnCount(); ++c)
        columns << ExportColumn{r.columnName(c), r.columnType(c), valueKindOf(r.columnType(c))};
    return columns;
}

qint64 ExportTableData(PgConnection& connection, const TableName& table, TableDataWriter& writer,
                       const std::function<void(qint64)>& progress)
{
    const QList<ExportColumn> columns = ReadTableColumns(connection, table);
    // Lives until the function returns, so the old style comes back after the copy, also when it
    // fails.
    const IsoDates iso(connection);
    writer.begin(columns);
    PgRow row;
    qint64 rows = 0;
    // COPY of a query rather than of the table itself, which would leave out generated columns and
    // put the values out of step with the columns read above.
    connection.copyOut(QStringLiteral("copy (select * from %1) to stdout").arg(table.qualified()),
                       [&, lines = writer.takesCopyLines()](const char* data, int size) {
                           if (lines) {
                               writer.copyLine(data, size);
                           } else {
                               parseCopyRow(data, size, row);
                               writer.row(row);
                           }
                           if (++rows % 10000 == 0 && progress)
                               progress(rows);
                           return true;
                       });
    // Reached only when all rows have arrived. Formats that spool their rows write the actual file
    // here, so it can still throw.
    writer.end();
    if (progress)
        progress(rows);
    return rows;
}

ExportOutcome ExportTableToFile(PgConnection& connection, const TableName& table, ExportFormat format,
                                const QString& fileName, const ExportOptions& options, QString* clipboard)
{
    ExportOutcome outcome;
    const bool toFile = format != ExportFormat::Clipboard;
    QString reason;
    // Declared outside the try block because the cleanup below depends on it after the writer is
    // gone.
    bool started = false;
    try {
        auto writer = makeTableDataWriter(format, fileName, options, clipboard);
        Begun begun(*writer, started);
        // The progress callback keeps a running count for the failure message. It moves in steps
        // of 10000, so an export that breaks at row 34567 reports about 30000.
        outcome.rows = ExportTableData(connection, table, begun, [&](qint64 rows) { outcome.rows = rows; });
        outcome.ok = true;
        outcome.message = QStringLiteral("%1 row(s) exported.").arg(outcome.rows);
        return outcome;
    } catch (const TransferError& e) {
        reason = e.message();
    } catch (const PgError& e) {
        reason = e.text().trimmed();
    }
    // The writer is gone by now, its file closed. One that never began wrote nothing: a file
    // of that name is someone else's.
    if (!started) {
        outcome.message = reason;
        return outcome;
    }
    QString fate;
    if (!toFile) {
        // The clipboard text may hold part of the table by now; emptying it keeps a partial copy
        // from being pasted.
        if (clipboard)
            clipboard->clear();
        fate = QStringLiteral("Nothing was copied to the clipboard.");
    } else if (!QFile::exists(fileName)) {
        fate = QStringLiteral("No file was written.");
    } else if (QFile::remove(fileName)) {
        fate = QStringLiteral("The incomplete file %1 was deleted.").arg(fileName);
    } else {
        fate = QStringLiteral("The file %1 is incomplete and could not be deleted: do not use it.").arg(fileName);
    }
    outcome.message = QStringLiteral("The export did not finish (about %1 row(s) had been read): %2\n\n%3")
                          .arg(outcome.rows)
                          .arg(reason, fate);
    return outcome;
}

ImportOutcome ImportTableData(PgConnection& connection, const TableName& table, const QList<ImportMapping>& mapping,
                              TableDataReader& reader, const DataFormats& formats,
                              const std::function<bool(qint64)>& progress)
{
    ImportOutcome outcome;
    // Outside the try block, so that the handlers can name the record being worked on; 0 means
    // that none was started.
    qint64 record = 0;
    try {
        const QList<ExportColumn> columns = ReadTableColumns(connection, table);
        QStringList names;
        QList<ValueKind> kinds;
        // Checks all target columns before the source is opened, and puts names and kinds in the
        // mapping's order, which is also the order of the fields in each COPY line.
        for (const ImportMapping& m : mapping) {
            ValueKind kind = ValueKind::Text;
            bool found = false;
            for (const ExportColumn& c : columns)
                if (c.name == m.column) {
                    kind = c.kind;
                    found = true;
                }
            if (!found)
                throw TransferError(QStringLiteral("The table has no column %1").arg(m.column));
            names << quoteIdent(m.column);
            kinds << kind;
        }
        if (mapping.isEmpty())
            throw TransferError(QStringLiteral("No field is mapped to a column"));
        if (progress && !progress(0))
            throw Cancelled{};
        // The field names it returns are not needed, since the mapping goes by field number.
        reader.open();
        PgRow in;
        QString error;
        // One COPY statement loads everything, so an error at any record leaves no row behind;
        // this is what the messages below rely on.
        const long long rows = connection.copyIn(
            QStringLiteral("copy %1 (%2) from stdin").arg(table.qualified(), names.join(QStringLiteral(", "))),
            [&](QByteArray& chunk) {
                // Gathers at least 64 KiB before handing the chunk over; it may run past that by
                // part of a record, since records are not split.
                while (chunk.size() < (1 << 16)) {
                    // Counted before it is read, so that a record the reader cannot read is named.
                    ++record;
                    // The count was raised for a record that does not exist, so it is taken back.
                    // The chunk may still hold the last rows when false is returned.
                    if (!reader.next(in)) {
                        --record;
                        return false;
                    }
                    for (qsizetype i = 0; i < mapping.size(); ++i) {
                        const int f = mapping.at(i).field;
                        // A column without a source field (a negative number), and a record too
                        // short to have the field, both load NULL.
                        const bool isNull = f < 0 || f >= in.size() || in.at(f).isNull;
                        QString value;
                        if (!isNull) {
                            value = parseValue(in.at(f).text, kinds.at(i), formats, &error);
                            if (!error.isEmpty())
                                throw RecordError{record, QStringLiteral("%1: %2").arg(mapping.at(i).column, error)};
                        }
                        appendCopyField(chunk, value, isNull, i == 0);
                    }
                    chunk += '\n';
                    // The first question to progress comes before the source is opened, the later
                    // ones every 10000 records; false stops the load.
                    if (progress && record % 10000 == 0 && !progress(record))
                        throw Cancelled{};
                }
                return true;
            });
        outcome.ok = true;
        outcome.rows = rows;
        outcome.message = QStringLiteral("%1 row(s) imported.").arg(rows);
    } catch (const Cancelled&) {
        // Worded like the server's own message for a cancelled statement.
        outcome.message = QStringLiteral("No row was imported: canceling statement due to user request");
    } catch (const RecordError& e) {
        outcome.message = QStringLiteral("No row was imported: record %1: %2").arg(e.record).arg(e.reason);
    } catch (const TransferError& e) {
        // A failure while opening the source or checking the mapping has no record to name.
        outcome.message = record > 0 ? QStringLiteral("No row was imported: record %1: %2").arg(record).arg(e.message())
                                     : QStringLiteral("No row was imported: %1").arg(e.message());
    } catch (const PgError& e) {
        // The server reports the COPY line at fault. Each record is sent as one line, so that
        // number is the record's, even though the reader may be further ahead by then.
        static const QRegularExpression line(QStringLiteral("^COPY .*, line (\\d+)"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(e.detail);
        if (m.hasMatch()) {
            QString reason = e.message;
            const QString rest = QString(e.detail).remove(m.capturedStart(0), e.detail.size()).trimmed();
            if (!rest.isEmpty())
                reason += QStringLiteral(" (%1)").arg(rest);
            outcome.message = QStringLiteral("No row was imported: record %1: %2").arg(m.captured(1), reason);
        } else {
            // Errors without a COPY line, such as a missing table, are shown as the server gave
            // them.
            outcome.message = e.text();
        }
    }
    return outcome;
}
