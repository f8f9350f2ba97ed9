#pragma once

// What one run of the SQL editor does with the workspace connection, apart from any widget:
// the choice of text, the output line of each statement kind, the row status with its growing
// fetch limit, the rows read through a cursor as the user reaches them, and the script run.

#include "platform/pg/PgConnection.h"
#include "sql/uFuncoes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The text a run takes: with the at-caret flag the statement around the caret; otherwise the
// selection, or the whole text when the selection holds only blanks.
QString ChooseStatementText(bool atCaret, const QString& atCaretText, const QString& selected,
                            const QString& whole);

// The line written to the Output page after a statement of the kind (n: rows affected);
// empty for kinds that write none.
QString StatementMessage(TStatementKind kind, long long n);

// Kinds 5 to 33 (DDL, commit, rollback, truncate, search path) are committed at once.
bool CommitsAtOnce(TStatementKind kind);

// "Fetch Time HH:MM:SS".
QString FormatFetchTime(qint64 milliseconds);

// BEGIN, COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE TRANSACTION: statements that
// act on the transaction itself.
bool IsTransactionControl(const QString& sql);

// The distinct :name marks of a statement in order of first use, names differing in case only
// being one (never inside literals, names, comments, dollar-quoted bodies, array slices or ::
// casts).
QStringList ParameterNames(const QString& sql);

// Something that holds rows read so far and can read further up to a limit (0: all rows).
class TRowSource
{
public:
    virtual ~TRowSource() = default;
    virtual qint64 recordCount() const = 0;
    virtual void fetchTo(qint64 limit) = 0;
};

// The row status of a tab. The fetch limit starts at the editor's row limit when the tab is
// built and only grows: reaching the last row read raises it by one step and reads on.
class TRowStatus
{
public:
    // The step when the editor's row limit is not set (0): the options' default. Reading every
    // row of a result before showing the first would hold a large table in memory at once.
    static constexpr int kDefaultStep = 500;

    // The rows a read takes at a time for the options' row limit: the limit itself, or the
    // default step when none is set (a first start). Every window that pages rows takes it.
    static int StepFor(int limit) { return limit > 0 ? limit : kDefaultStep; }

    explicit TRowStatus(int step = 0) : m_step(StepFor(step)), m_fetchLimit(m_step), m_stepLimit(m_step) {}

    int step() const { return m_step; }
    qint64 fetchLimit() const { return m_fetchLimit; }
    qint64 rowCount() const { return m_rowCount; }

    // The rows the first read of a new run takes: the limit as the user's steps raised it.
    // Rows read past it (Last reads every row) belonged to the previous result; reading them
    // all again would keep the grid of a re-run empty for as long as the whole read took.
    qint64 StartRun()
    {
        m_fetchLimit = m_stepLimit;
        return m_fetchLimit;
    }

    // Row status for the current record r (1-based, below 1 when there is none), reading more
    // rows from source when r reached the last row read. Reading may throw PgError.
    QString Update(qint64 r, TRowSource& source);
    // Counts the rows after a run; a command leaves the rows it affected.
    void setRowCount(qint64 n) { m_rowCount = n; }
    // Raises the limit by one step and reads up to it (scrolling past the rows read).
    void Grow(TRowSource& source);

private:
    int m_step = 0;
    qint64 m_fetchLimit = 0;
    qint64 m_stepLimit = 0; // the fetch limit without the rows read past it
    qint64 m_rowCount = 0;
};

// Memory for rows held for as long as their result is shown. A large block asks the system
// for huge pages where it has them: faulting in a result of hundreds of megabytes a small page
// at a time costs more than reading it from the server.
class TRowBuffer
{
public:
    explicit TRowBuffer(size_t size);
    ~TRowBuffer();
    TRowBuffer(const TRowBuffer&) = delete;
    TRowBuffer& operator=(const TRowBuffer&) = delete;
    char* data() const { return m_data; }
    // Gives back the room past the first used bytes, where the system lets a block shrink in
    // place (a mapped block); the rest stays as it is.
    void shrink(size_t used);

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;
};

// The rows of one result. A query runs as a cursor inside the open transaction and rows are
// fetched as they are asked for; a statement a cursor cannot hold (SHOW, a text of several
// statements...) runs plainly and comes back whole. Rows stay in libpq's own storage.
class TResultCursor : public QObject, public TRowSource
{
    Q_OBJECT
public:
    // Declares the cursor and reads up to firstLimit rows (0: all). Throws PgError. With wrote,
    // also reads, in the same round trip as the first rows, whether the transaction has written
    // anything so far (a query that calls a function that inserts); wrote stays empty when the
    // text ran plainly instead.
    static std::unique_ptr<TResultCursor> Open(PgConnection& connection, const QString& sql,
                                               const PgParams& params, const QString& cursorName,
                                               qint64 firstLimit, std::optional<bool>* wrote = nullptr);
    // A result read already (tests, the plain path).
    explicit TResultCursor(const PgResult& whole);
    // prefix + "_" + a number no other name of this program took: a window's cursor lives on
    // in the open transaction after the window has closed, until the transaction ends.
    static QString UniqueName(const QString& prefix);
    ~TResultCursor() override;

    qint64 recordCount() const override { return m_count; }
    // Reads until limit rows are held or the result ends; 0 reads all. Throws PgError; after a
    // failure the cursor reads no more but keeps its rows. Reads nothing while the connection
    // is busy (asked from inside another read's wait).
    void fetchTo(qint64 limit) override;

    bool exhausted() const { return m_exhausted; }
    bool readsLazily() const { return m_cursorOpen; }
    int columnCount() const { return m_columns.size(); }
    QStringList columnNames() const { return m_columns; }
    unsigned int columnType(int column) const;
    // Where a column was read from: the table's oid and the column's number there, 0 when the
    // column is computed.
    unsigned int columnTable(int column) const;
    int columnTableColumn(int column) const;
    QString value(qint64 row, int column) const;
    bool isNull(qint64 row, int column) const;
    // The value's bytes in libpq's storage, without a copy.
    QByteArrayView rawValue(qint64 row, int column) const;
    // Closes the cursor on the server (when its transaction still holds it).
    void Close();

    // Rows one read step asks for at most, so that a long read stays cancellable.
    static constexpr qint64 kChunk = 100000;
    // A step's rows are asked for by FETCHes of at most this many, sent together: the server
    // holds the whole answer of a FETCH before it sends its first row, so a smaller one starts
    // the rows sooner, and it works on the next while the rows of the one before are read.
    static constexpr qint64 kFetchPiece = 10000;

signals:
    // More rows were read (the model inserts them after the fact).
    void rowsRead(qint64 previousCount, qint64 count);

private:
    TResultCursor() = default;
    void append(const PgResult& chunk);
    // What a FETCH of want rows brought: the rows, and the end when it brought fewer.
    void took(const PgResult& chunk, qint64 want);
    QString fetchText(qint64 want) const;
    int chunkOf(qint64 row) const;
    void lost();

    PgConnection* m_connection = nullptr;
    QString m_name;
    bool m_cursorOpen = false;
    bool m_exhausted = true;
    QStringList m_columns;
    QList<unsigned int> m_types;
    QList<unsigned int> m_tables;
    QList<int> m_tableColumns;
    // The rows of one FETCH, copied out of libpq's result: the values one after the other,
    // each ending in a NUL as libpq's do, and per cell where it ends (null cells stored as
    // -end - 1). About half of what the result itself holds per row, and the result is freed
    // at once, so that the next FETCH reuses its memory.
    struct Chunk
    {
        std::shared_ptr<TRowBuffer> buffer; // the ends first, then the bytes
        std::shared_ptr<TRowBuffer> bytesBuffer; // the bytes, when they have a block of their own
        const qint64* ends = nullptr;
        const char* bytes = nullptr;
        qint64 rows = 0;
    };
    QByteArrayView cell(qint64 row, int column, bool* null) const;
    // A row read on its own, copied into the chunk being filled. Its rows count once the
    // chunk is done (doneFilling), so that the rows held are always whole chunks; dropFilling
    // forgets them. The chunks of streamed rows lie one after the other in large reserved
    // blocks, so that only the last block ends in a page partly used.
    void addRow(const PgRowView& row);
    void doneFilling();
    void dropFilling();
    struct Filling
    {
        std::shared_ptr<TRowBuffer> ends;
        std::shared_ptr<TRowBuffer> bytes;
        size_t cellRoom = 0;
        size_t byteRoom = 0;
        size_t cellsFrom = 0; // where the chunk being filled starts in the blocks
        size_t bytesFrom = 0;
        size_t cells = 0; // where it has reached
        size_t used = 0;
        qint64 rows = 0;
    } m_filling;
    QList<Chunk> m_chunks;
    QList<qint64> m_starts;
    qint64 m_count = 0;
    mutable int m_lastChunk = 0;
    QList<QMetaObject::Connection> m_watch;
};

// Runs the statements of a workspace window on its connection and keeps the window's
// NoPendingTransaction flag.
class TStatementRunner : public QObject
{
    Q_OBJECT
public:
    explicit TStatementRunner(PgConnection& connection, QObject* parent = nullptr);

    PgConnection& connection() const { return m_connection; }

    // True when the connection holds no uncommitted work started by a run.
    bool NoPendingTransaction() const { return m_noPending; }
    void SetNoPendingTransaction(bool value);

    struct Outcome
    {
        enum Status { Done, Failed, Refused };
        Status status = Done;
        TStatementKind kind = TStatementKind::None;
        long long affected = 0;
        QString message;   // the Output line (empty for kinds without one)
        QString warning;   // what to tell the user when it failed or was refused
        PgError error;
        std::unique_ptr<TResultCursor> rows; // kind 1, or kind 0 when the server sent rows
        qint64 fetchMs = 0;                  // kind 1: time to open and read the first rows
    };

    // One statement (F9). kind is the statement kind of text; params are the values of its
    // marks; rows of a query are read up to fetchLimit (0: all) through cursorName.
    Outcome Execute(const QString& text, TStatementKind kind, const PgParams& params, qint64 fetchLimit,
                    const QString& cursorName);

    struct ScriptOutcome
    {
        int executed = 0;     // statements that ran
        bool failed = false;
        QString warning;
        PgError error;
    };
    // F5: cuts the text at each ";" in code and runs the pieces in the connection's commit mode;
    // afterEach runs after every piece that ran. Stops at the first failure. Work left in the
    // transaction is pending, as after F9.
    ScriptOutcome RunScript(const QString& text, const std::function<void()>& afterEach = {});

    void Commit();   // throws PgError
    void Rollback(); // throws PgError

    // The note added to an error when the work done before it was kept.
    static QString KeptWorkNote();
    static QString PendingWorkRefusal();

signals:
    void transactionStarted();
    void transactionEnded(); // committed or rolled back
    void noPendingTransactionChanged(bool noPending);

private:
    PgResult runOne(const QString& text, const PgParams& params, TStatementKind kind, bool* refused);
    void afterChange();
    // The open transaction holds changes (the server gave it a transaction id).
    bool transactionHasWritten();

    PgConnection& m_connection;
    bool m_noPending = true;
};
