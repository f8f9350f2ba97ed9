#include "uStatementRun.h"

#include "sql/uFuncoes.h"
#include "uParametros.h"

#include "platform/pg/PgQuote.h"
#include "platform/pg/SqlLexer.h"

#include <QElapsedTimer>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <limits>

QString ChooseStatementText(bool atCaret, const QString& atCaretText, const QString& selected,
                            const QString& whole)
{
    if (atCaret)
        return atCaretText;
    if (!selected.trimmed().isEmpty())
        return selected;
    return whole;
}

QString StatementMessage(TStatementKind kind, long long n)
{
    switch (kind) {
    case TStatementKind::Delete: return QStringLiteral("%1 row(s) deleted").arg(n);
    case TStatementKind::Update: return QStringLiteral("%1 row(s) updated").arg(n);
    case TStatementKind::Insert: return QStringLiteral("%1 row(s) inserted").arg(n);
    case TStatementKind::AlterTable: return QStringLiteral("table altered");
    case TStatementKind::AlterIndex: return QStringLiteral("index altered");
    case TStatementKind::AlterFunction: return QStringLiteral("function altered");
    case TStatementKind::AlterDomain: return QStringLiteral("domain altered");
    case TStatementKind::AlterSequence: return QStringLiteral("sequence altered");
    case TStatementKind::AlterType: return QStringLiteral("type altered");
    case TStatementKind::AlterRule: return QStringLiteral("rule altered");
    case TStatementKind::AlterSchema: return QStringLiteral("schema altered");
    case TStatementKind::CreateTable: return QStringLiteral("table create");
    case TStatementKind::CreateView: return QStringLiteral("view create");
    case TStatementKind::CreateTrigger: return QStringLiteral("trigger create");
    case TStatementKind::CreateRule: return QStringLiteral("rule create");
    case TStatementKind::CreateDomain: return QStringLiteral("domain create");
    case TStatementKind::CreateSequence: return QStringLiteral("sequence create");
    case TStatementKind::CreateType: return QStringLiteral("type create");
    case TStatementKind::CreateFunction: return QStringLiteral("function create");
    case TStatementKind::Commit: return QStringLiteral("commit executed");
    case TStatementKind::Rollback: return QStringLiteral("rollback executed");
    case TStatementKind::DropTable: return QStringLiteral("table dropped");
    case TStatementKind::DropView: return QStringLiteral("view dropped");
    case TStatementKind::DropTrigger: return QStringLiteral("trigger dropped");
    case TStatementKind::DropRule: return QStringLiteral("rule dropped");
    case TStatementKind::DropDomain: return QStringLiteral("domain dropped");
    case TStatementKind::DropSequence: return QStringLiteral("sequence dropped");
    case TStatementKind::DropType: return QStringLiteral("type dropped");
    case TStatementKind::DropFunction: return QStringLiteral("function dropped");
    case TStatementKind::DropSchema: return QStringLiteral("schema dropped");
    case TStatementKind::SetSearchPath: return QStringLiteral("search path modified");
    case TStatementKind::Truncate: return QStringLiteral("table truncated");
    default: return {};
    }
}

bool CommitsAtOnce(TStatementKind kind)
{
    return kind >= TStatementKind::AlterTable && kind <= TStatementKind::Truncate;
}

QString FormatFetchTime(qint64 milliseconds)
{
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("Fetch Time %1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// The words of the code of a statement (literals, names and comments blanked), lower case.
QStringList codeWords(const QString& sql, int max)
{
    // A plain scan: each run starts a tab's query, and a pattern compiled on first use would
    // cost that run more than the scan.
    const QList<bool> mask = sqlCodeMask(sql);
    const auto wordChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    };
    QStringList words;
    qsizetype i = 0;
    while (i < sql.size() && (max <= 0 || words.size() < max)) {
        if (!mask[i] || !wordChar(sql.at(i))) {
            ++i;
            continue;
        }
        const qsizetype from = i;
        while (i < sql.size() && mask[i] && wordChar(sql.at(i)))
            ++i;
        words << sql.mid(from, i - from).toLower();
    }
    return words;
}

} // namespace

bool IsTransactionControl(const QString& sql)
{
    const QStringList w = codeWords(sql, 2);
    if (w.isEmpty())
        return false;
    static const QStringList words = {
        QStringLiteral("begin"), QStringLiteral("start"), QStringLiteral("commit"), QStringLiteral("end"),
        QStringLiteral("rollback"), QStringLiteral("abort"), QStringLiteral("savepoint"), QStringLiteral("release")};
    if (w.first() == QLatin1String("prepare"))
        return w.size() > 1 && w.at(1) == QLatin1String("transaction");
    return words.contains(w.first());
}

QStringList ParameterNames(const QString& sql)
{
    QStringList names;
    translateNamedParameters(sql, &names);
    return names;
}

// ---------------------------------------------------------------------------------------------

QString TRowStatus::Update(qint64 r, TRowSource& source)
{
    m_rowCount = source.recordCount();
    // Reading to the last row reads past the limit: the next step starts from there.
    m_fetchLimit = qMax(m_fetchLimit, m_rowCount);
    if (r >= m_rowCount) {
        m_fetchLimit += m_step;
        m_stepLimit += m_step;
        source.fetchTo(m_fetchLimit);
        const qint64 c = source.recordCount();
        if (m_fetchLimit > c)
            m_rowCount = c;
    }
    if (r < 1)
        return QStringLiteral("no rows returned");
    QString text = QStringLiteral("row %1 of the %2").arg(r).arg(m_rowCount);
    if (m_fetchLimit == m_rowCount)
        text += QStringLiteral(" (there may be more lines)");
    return text;
}

void TRowStatus::Grow(TRowSource& source)
{
    m_fetchLimit = qMax(m_fetchLimit, source.recordCount()) + m_step;
    m_stepLimit += m_step;
    source.fetchTo(m_fetchLimit);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The text a cursor can hold: one query (SELECT, VALUES, TABLE, WITH) without its final ";";
// empty for anything else (SHOW, EXPLAIN, several statements), which then runs plainly. A
// cursor over the first of several statements would show rows of a statement that is not the
// last one run.
QString cursorBody(const QString& sql)
{
    const QList<SqlStatementText> pieces = splitSqlStatements(sql);
    if (pieces.size() != 1)
        return {};
    const QString body = pieces.first().text;
    const QStringList words = codeWords(body, 1);
    static const QStringList queries = {QStringLiteral("select"), QStringLiteral("values"),
                                        QStringLiteral("table"), QStringLiteral("with")};
    if (words.isEmpty() || !queries.contains(words.first()))
        return {};
    return body;
}


} // namespace

std::unique_ptr<TResultCursor> TResultCursor::Open(PgConnection& connection, const QString& sql,
                                                   const PgParams& params,
                                                   const QString& cursorName, qint64 firstLimit,
                                                   std::optional<bool>* wrote)
{
    const QString body = cursorBody(sql);
    std::unique_ptr<TResultCursor> cursor(new TResultCursor);
    cursor->m_connection = &connection;
    cursor->m_name = cursorName;
    bool declared = false;
    // The first FETCH also gives the columns, even of an empty result.
    const qint64 target = firstLimit <= 0 ? std::numeric_limits<qint64>::max() : firstLimit;
    const qint64 want = qMin(target, kChunk);
    PgResult firstRows;
    if (!body.isEmpty()) {
        // The declaration, the first rows and whether the transaction wrote go to the server
        // together with the transaction's BEGIN or guard: one round trip before the first rows.
        QList<std::pair<QString, PgParams>> texts = {
            {QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2").arg(quoteIdent(cursorName), body), params},
            {cursor->fetchText(want), {}}};
        if (wrote)
            texts.append({QStringLiteral("select txid_current_if_assigned() is not null"), {}});
        int answered = 0;
        try {
            connection.execTogether(texts, PgConnection::Mode::User,
                                    [&](int index, const PgResult& r) {
                                        if (index == 1)
                                            firstRows = r;
                                        else if (index == 2)
                                            *wrote = r.value(0, 0) == QLatin1String("t");
                                    },
                                    &answered);
            declared = true;
        } catch (const PgError& e) {
            // Only a query that a cursor cannot hold (SELECT INTO, a data-changing WITH...) runs
            // again plainly; any other error, and any error of its rows, is the query's own.
            if (answered > 0 || (e.sqlState != QLatin1String("0A000") && e.sqlState != QLatin1String("42601")))
                throw;
        }
    }
    if (!declared)
        return std::make_unique<TResultCursor>(connection.exec(sql, params, PgConnection::Mode::User));

    cursor->m_cursorOpen = true;
    cursor->m_exhausted = false;
    // The cursor ends with its transaction.
    PgConnectionEvents* events = connection.events();
    TResultCursor* self = cursor.get();
    cursor->m_watch << QObject::connect(events, &PgConnectionEvents::committed, self, [self] { self->lost(); })
                    << QObject::connect(events, &PgConnectionEvents::rolledBack, self, [self] { self->lost(); })
                    << QObject::connect(events, &PgConnectionEvents::disconnected, self, [self] { self->lost(); });
    cursor->took(firstRows, want);
    if (cursor->m_count < target && !cursor->m_exhausted) {
        try {
            cursor->fetchTo(firstLimit);
        } catch (const PgError&) {
            cursor->Close();
            throw;
        }
    }
    return cursor;
}

QString TResultCursor::UniqueName(const QString& prefix)
{
    static int taken = 0;
    return QStringLiteral("%1_%2").arg(prefix).arg(++taken);
}

TResultCursor::TResultCursor(const PgResult& whole)
{
    m_exhausted = true;
    append(whole);
}

TResultCursor::~TResultCursor()
{
    for (const auto& c : m_watch)
        QObject::disconnect(c);
}

void TResultCursor::lost()
{
    m_cursorOpen = false;
    m_exhausted = true;
}

TRowBuffer::TRowBuffer(size_t size) : m_size(qMax<size_t>(size, 1))
{
#ifdef __linux__
    constexpr size_t kHuge = size_t(2) << 20;
    if (m_size >= 2 * kHuge) {
        void* p = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, m_size, MADV_HUGEPAGE);
            m_data = static_cast<char*>(p);
            m_mapped = true;
            return;
        }
    }
#endif
    m_data = static_cast<char*>(std::malloc(m_size));
    if (!m_data)
        throw std::bad_alloc();
}

TRowBuffer::~TRowBuffer()
{
#ifdef __linux__
    if (m_mapped) {
        munmap(m_data, m_size);
        return;
    }
#endif
    std::free(m_data);
}

void TRowBuffer::shrink(size_t used)
{
#ifdef __linux__
    if (!m_mapped)
        return;
    // Whole huge pages stay whole.
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t keep = qMax(kHuge, (used + kHuge - 1) / kHuge * kHuge);
    if (keep >= m_size)
        return;
    if (munmap(m_data + keep, m_size - keep) == 0)
        m_size = keep;
#else
    Q_UNUSED(used);
#endif
}

void TResultCursor::addRow(const PgRowView& row)
{
    const int columns = int(m_columns.size());
    // Each value is asked of the client library once: its calls cost more than the copy.
    constexpr int kNear = 32;
    QByteArrayView nearValues[kNear];
    QList<QByteArrayView> farValues;
    QByteArrayView* values = nearValues;
    if (columns > kNear) {
        farValues.resize(columns);
        values = farValues.data();
    }
    size_t need = 0;
    for (int c = 0; c < columns; ++c) {
        values[c] = row.rawValue(c);
        need += size_t(values[c].size()) + 1;
    }
    Filling& f = m_filling;
    if (!f.ends || f.cells + size_t(columns) > f.cellRoom || f.used + need > f.byteRoom) {
        // The rows so far stay a chunk of their own in the blocks they are in.
        doneFilling();
        if (f.ends) {
            f.ends->shrink(f.cells * sizeof(qint64));
            f.bytes->shrink(f.used);
        }
        // Room is only reserved: what no row reaches is never touched and costs no memory.
        f = Filling();
        f.cellRoom = size_t(8) * size_t(kChunk) * size_t(qMax(columns, 1));
        f.byteRoom = qMax<size_t>(size_t(64) << 20, need);
        f.ends = std::make_shared<TRowBuffer>(f.cellRoom * sizeof(qint64));
        f.bytes = std::make_shared<TRowBuffer>(f.byteRoom);
    }
    auto* ends = reinterpret_cast<qint64*>(f.ends->data());
    char* out = f.bytes->data();
    for (int c = 0; c < columns; ++c, ++f.cells) {
        const QByteArrayView v = values[c];
        if (!v.isEmpty())
            std::memcpy(out + f.used, v.data(), size_t(v.size()));
        f.used += size_t(v.size());
        out[f.used++] = '\0';
        // Ends count from the chunk's first byte. An empty value is the only one that may be
        // a null.
        const qint64 end = qint64(f.used - f.bytesFrom);
        ends[f.cells] = v.isEmpty() && row.isNullValue(c) ? -end - 1 : end;
    }
    ++f.rows;
}

void TResultCursor::doneFilling()
{
    Filling& f = m_filling;
    if (f.rows > 0) {
        Chunk chunk;
        chunk.rows = f.rows;
        chunk.buffer = f.ends;
        chunk.bytesBuffer = f.bytes;
        chunk.ends = reinterpret_cast<const qint64*>(f.ends->data()) + f.cellsFrom;
        chunk.bytes = f.bytes->data() + f.bytesFrom;
        m_starts << m_count;
        m_chunks << std::move(chunk);
        m_count += f.rows;
    }
    f.cellsFrom = f.cells;
    f.bytesFrom = f.used;
    f.rows = 0;
}

void TResultCursor::dropFilling()
{
    Filling& f = m_filling;
    f.cells = f.cellsFrom;
    f.used = f.bytesFrom;
    f.rows = 0;
}

void TResultCursor::append(const PgResult& chunk)
{
    if (m_columns.isEmpty() && chunk.columnCount() > 0) {
        m_columns = chunk.columnNames();
        m_types.clear();
        m_tables.clear();
        m_tableColumns.clear();
        for (int c = 0; c < chunk.columnCount(); ++c) {
            m_types << chunk.columnType(c);
            m_tables << chunk.columnTable(c);
            m_tableColumns << chunk.columnTableColumn(c);
        }
    }
    const int rows = chunk.rowCount();
    const int columns = int(m_columns.size());
    if (rows <= 0)
        return;
    const size_t cells = size_t(rows) * size_t(columns);
    size_t size = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            size += size_t(chunk.rawValue(r, c).size()) + 1;
    Chunk copy;
    copy.rows = rows;
    copy.buffer = std::make_shared<TRowBuffer>(cells * sizeof(qint64) + size);
    auto* ends = reinterpret_cast<qint64*>(copy.buffer->data());
    char* out = copy.buffer->data() + cells * sizeof(qint64);
    copy.ends = ends;
    copy.bytes = out;
    qint64 at = 0;
    size_t i = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            const QByteArrayView v = chunk.rawValue(r, c);
            if (!v.isEmpty())
                std::memcpy(out + at, v.data(), size_t(v.size()));
            at += v.size();
            out[at++] = '\0';
            ends[i] = chunk.isNullValue(r, c) ? -at - 1 : at;
        }
    }
    m_starts << m_count;
    m_chunks << std::move(copy);
    m_count += rows;
}

QByteArrayView TResultCursor::cell(qint64 row, int column, bool* null) const
{
    const int columns = int(m_columns.size());
    if (row < 0 || row >= m_count || column < 0 || column >= columns) {
        *null = true;
        return {};
    }
    const int c = chunkOf(row);
    const Chunk& chunk = m_chunks.at(c);
    const size_t i = size_t(row - m_starts.at(c)) * size_t(columns) + size_t(column);
    const auto endOf = [](qint64 e) { return e < 0 ? -e - 1 : e; };
    const qint64 end = endOf(chunk.ends[i]);
    const qint64 start = i == 0 ? 0 : endOf(chunk.ends[i - 1]);
    *null = chunk.ends[i] < 0;
    // The ending NUL is no part of the value.
    return QByteArrayView(chunk.bytes + start, end - start - 1);
}

QString TResultCursor::fetchText(qint64 want) const
{
    return QStringLiteral("FETCH FORWARD %1 FROM %2").arg(want).arg(quoteIdent(m_name));
}

void TResultCursor::took(const PgResult& chunk, qint64 want)
{
    append(chunk);
    if (chunk.rowCount() < want) {
        m_exhausted = true;
        Close();
    }
}

void TResultCursor::fetchTo(qint64 limit)
{
    // Asked again while a read of the connection is still coming (a grid asks for more as it
    // lays out the rows read, from inside that read's wait): the connection would refuse, and a
    // refused FETCH is no failed one, the cursor has not moved. The next asking reads on.
    if (m_connection && m_connection->isBusy())
        return;
    const qint64 target = limit <= 0 ? std::numeric_limits<qint64>::max() : limit;
    const qint64 before = m_count;
    bool first = m_chunks.isEmpty() && m_columns.isEmpty();
    while (m_cursorOpen && !m_exhausted && (m_count < target || first)) {
        const qint64 want = qMin(qMax<qint64>(target - m_count, 1), kChunk);
        PgResult r;
        // Whether a FETCH came back short: the cursor has no more rows then.
        bool shortPiece = false;
        try {
            // Guarded as any statement of the user's, the savepoint travelling with the FETCHes.
            if (first) {
                m_connection->execTogether({{fetchText(want), {}}}, PgConnection::Mode::User,
                                           [&r](int, const PgResult& rows) { r = rows; });
            } else {
                // Row by row as the server sends them: the copy of one row overlaps the
                // server's work on the next, and no second copy of the rows is ever held.
                QList<std::pair<QString, PgParams>> pieces;
                QList<qint64> asked;
                for (qint64 left = want; left > 0; left -= kFetchPiece) {
                    asked << qMin(left, kFetchPiece);
                    pieces.append({fetchText(asked.last()), {}});
                }
                qint64 got = 0;
                m_connection->execStreaming(
                    pieces, PgConnection::Mode::User,
                    [this, &got](const PgRowView& row) {
                        addRow(row);
                        ++got;
                    },
                    [&](int index, const PgResult&) {
                        // Each FETCH that answered whole keeps its rows, whatever a later one does.
                        doneFilling();
                        shortPiece = shortPiece || got < asked.at(index);
                        got = 0;
                    });
            }
        } catch (...) {
            // A FETCH that failed adds no row, as when it came back whole; the cursor has moved
            // past the rows of those before it, which stay.
            dropFilling();
            m_exhausted = true;
            if (m_count > before)
                emit rowsRead(before, m_count);
            throw;
        }
        if (first) {
            first = false;
            took(r, want);
        } else if (shortPiece) {
            m_exhausted = true;
            Close();
        }
    }
    if (m_count > before)
        emit rowsRead(before, m_count);
}

void TResultCursor::Close()
{
    m_exhausted = true;
    if (!m_cursorOpen || !m_connection)
        return;
    m_cursorOpen = false;
    if (!m_connection->isOpen() || !m_connection->inTransaction() || m_connection->isBusy())
        return;
    try {
        m_connection->execTogether({{QStringLiteral("CLOSE %1").arg(quoteIdent(m_name)), {}}},
                                   PgConnection::Mode::Catalog, [](int, const PgResult&) {});
    } catch (const PgError&) {
        // Gone with a failed fetch already; nothing left to free.
    }
}

unsigned int TResultCursor::columnType(int column) const
{
    return column >= 0 && column < m_types.size() ? m_types.at(column) : 0;
}

unsigned int TResultCursor::columnTable(int column) const
{
    return column >= 0 && column < m_tables.size() ? m_tables.at(column) : 0;
}

int TResultCursor::columnTableColumn(int column) const
{
    return column >= 0 && column < m_tableColumns.size() ? m_tableColumns.at(column) : 0;
}

QByteArrayView TResultCursor::rawValue(qint64 row, int column) const
{
    bool null = false;
    return cell(row, column, &null);
}

int TResultCursor::chunkOf(qint64 row) const
{
    if (m_lastChunk < m_chunks.size()) {
        const qint64 s = m_starts.at(m_lastChunk);
        if (row >= s && row < s + m_chunks.at(m_lastChunk).rows)
            return m_lastChunk;
    }
    auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), row);
    m_lastChunk = int(it - m_starts.cbegin()) - 1;
    return m_lastChunk;
}

QString TResultCursor::value(qint64 row, int column) const
{
    bool null = false;
    const QByteArrayView v = cell(row, column, &null);
    return QString::fromUtf8(v.data(), v.size());
}

bool TResultCursor::isNull(qint64 row, int column) const
{
    bool null = false;
    cell(row, column, &null);
    return null;
}

// ---------------------------------------------------------------------------------------------

TStatementRunner::TStatementRunner(PgConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    PgConnectionEvents* events = connection.events();
    connect(events, &PgConnectionEvents::connected, this, [this] { SetNoPendingTransaction(true); });
    connect(events, &PgConnectionEvents::transactionStarted, this, &TStatementRunner::transactionStarted);
    auto ended = [this] {
        SetNoPendingTransaction(true);
        emit transactionEnded();
    };
    connect(events, &PgConnectionEvents::committed, this, ended);
    connect(events, &PgConnectionEvents::rolledBack, this, ended);
}

void TStatementRunner::SetNoPendingTransaction(bool value)
{
    if (m_noPending == value)
        return;
    m_noPending = value;
    emit noPendingTransactionChanged(value);
}

QString TStatementRunner::KeptWorkNote()
{
    return QStringLiteral("Only this statement was undone: the earlier uncommitted work of this "
                          "window is kept.");
}

QString TStatementRunner::PendingWorkRefusal()
{
    return QStringLiteral("This statement cannot run inside a transaction block, and this window "
                          "has uncommitted work. Commit or roll back first.");
}

PgResult TStatementRunner::runOne(const QString& text, const PgParams& params, TStatementKind kind, bool* refused)
{
    *refused = false;
    if (IsStatementOutsideTransaction(text)) {
        if (m_connection.inTransaction()) {
            if (!m_noPending) {
                *refused = true;
                return {};
            }
            // Only reads are open: end them so that the statement can run on its own.
            m_connection.commit();
        }
        return m_connection.exec(text, params, PgConnection::Mode::OutsideTransaction);
    }
    if (kind == TStatementKind::Commit || kind == TStatementKind::Rollback || IsTransactionControl(text)) {
        // A savepoint needs a transaction: with manual commit the first statement begins one,
        // and SAVEPOINT is such a first statement as much as any other.
        const QStringList first = codeWords(text, 1);
        if (!first.isEmpty() && first.first() == QLatin1String("savepoint") && !m_connection.inTransaction()
            && !m_connection.autoCommit())
            return m_connection.exec(text, params, PgConnection::Mode::User);
        // The user's own BEGIN, COMMIT, ROLLBACK or savepoints act on the transaction itself: a
        // guard savepoint around them would undo what they mean. Raw tells the listeners.
        return m_connection.exec(text, params, PgConnection::Mode::Raw);
    }
    return m_connection.exec(text, params, PgConnection::Mode::User);
}

bool TStatementRunner::transactionHasWritten()
{
    if (!m_connection.inTransaction() || m_connection.transactionFailed())
        return false;
    try {
        return m_connection.query(QStringLiteral("select txid_current_if_assigned() is not null")).value(0, 0)
               == QLatin1String("t");
    } catch (const PgError&) {
        return true; // when in doubt, the window asks before it closes
    }
}

void TStatementRunner::afterChange()
{
    // The connection may hold the statement's work now; a statement that ended the transaction
    // itself (END, a COMMIT inside a script) leaves nothing pending.
    SetNoPendingTransaction(!m_connection.inTransaction());
}

TStatementRunner::Outcome TStatementRunner::Execute(const QString& text, TStatementKind kind,
                                                    const PgParams& params, qint64 fetchLimit,
                                                    const QString& cursorName)
{
    Outcome o;
    o.kind = kind;
    m_connection.setAutoCommit(false);
    const bool hadPending = m_connection.inTransaction() && !m_noPending;
    try {
        if (kind == TStatementKind::Select) {
            QElapsedTimer clock;
            clock.start();
            std::optional<bool> wrote;
            o.rows = TResultCursor::Open(m_connection, text, params, cursorName, fetchLimit, &wrote);
            o.fetchMs = clock.elapsed();
            o.affected = o.rows->recordCount();
            // A query leaves nothing to commit unless it wrote on the way (SELECT INTO, a
            // function that inserts): then closing the window must still ask.
            if (wrote ? *wrote : transactionHasWritten())
                SetNoPendingTransaction(false);
            return o;
        }
        bool refused = false;
        PgResult r = runOne(text, params, kind, &refused);
        if (refused) {
            o.status = Outcome::Refused;
            o.warning = PendingWorkRefusal();
            return o;
        }
        o.affected = qMax(0LL, r.affectedRows());
        // A statement run as a command may still answer with rows (a WITH or EXPLAIN ANALYZE
        // holding a data change, a CALL with output arguments): they are shown, not dropped.
        if (kind == TStatementKind::None && r.hasRows() && r.columnCount() > 0)
            o.rows = std::make_unique<TResultCursor>(r);
    } catch (const PgError& e) {
        o.status = Outcome::Failed;
        o.error = e;
        o.warning = e.text();
        if (hadPending && m_connection.inTransaction() && !m_connection.transactionFailed())
            o.warning += QStringLiteral("\n\n") + KeptWorkNote();
        return o;
    }
    o.message = StatementMessage(kind, o.affected);
    SetNoPendingTransaction(false);
    // COMMIT and ROLLBACK end the transaction themselves; ROLLBACK TO SAVEPOINT deliberately
    // does not, and committing after it would make the rest of the work final.
    if (CommitsAtOnce(kind) && kind != TStatementKind::Commit && kind != TStatementKind::Rollback) {
        try {
            m_connection.commit();
        } catch (const PgError& e) {
            o.status = Outcome::Failed;
            o.error = e;
            o.warning = e.text();
        }
    }
    afterChange();
    return o;
}

TStatementRunner::ScriptOutcome TStatementRunner::RunScript(const QString& text,
                                                            const std::function<void()>& afterEach)
{
    ScriptOutcome o;
    for (const SqlStatementText& piece : splitSqlStatements(text)) {
        const bool hadPending = m_connection.inTransaction() && !m_noPending;
        try {
            bool refused = false;
            runOne(piece.text, {}, TStatementKind::None, &refused);
            if (refused) {
                o.failed = true;
                o.warning = PendingWorkRefusal();
                break;
            }
        } catch (const PgError& e) {
            o.failed = true;
            o.error = e;
            o.warning = e.text();
            if (hadPending && m_connection.inTransaction() && !m_connection.transactionFailed())
                o.warning += QStringLiteral("\n\n") + KeptWorkNote();
            break;
        }
        ++o.executed;
        // As with F9: a query that wrote nothing leaves nothing to commit.
        if (!m_connection.inTransaction())
            SetNoPendingTransaction(true);
        else if (GetStatementKind(piece.text, ActiveSchema) != TStatementKind::Select || transactionHasWritten())
            SetNoPendingTransaction(false);
        if (afterEach)
            afterEach();
    }
    return o;
}

void TStatementRunner::Commit()
{
    m_connection.commit();
}

void TStatementRunner::Rollback()
{
    m_connection.rollback();
}
