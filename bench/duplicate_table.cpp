// How fast Duplicate Table with Copy Data copies a big table, next to psql running the same two
// statements in one transaction, in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_duplicate_table [--rows N] [--repeat R]
//
// The table "dup_bench"."source" (id bigint, a int, b text, c timestamptz) of N rows (default
// 5,000,000) is made once in the database korvalde_bench_duplicate (KORVALDE_BENCH_DATABASE
// names another). Then, R times (default 3), taking turns:
//   dialog  the duplicate dialog of the table (offscreen), Copy Data ticked, from Compile until
//           the dialog has closed after Commit;
//   psql    psql -X -1 -f with the script the apply dialog showed, from start to end.
// The copy is dropped after each measure. No row passes through the client in either.

#include "BenchReport.h"
#include "BenchServer.h"
#include "FailingPrompts.h"

#include "editors/uDuplicateObject.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/pg/PgQuote.h"
#include "platform/pg/PgResult.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString kSchema = QStringLiteral("dup_bench");

class BenchHost : public TEditorHost
{
public:
    explicit BenchHost(const QString& database) { connection.open(serverParams(database)); }
    PgConnection& HostConnection() override { return connection; }
    QString HostSchema() const override { return kSchema; }
    QString HostDatabase() const override { return {}; }
    QStringList HostTableNames() const override { return {}; }
    void ReloadBrowserPage(TBrowserKind) override {}
    QWidget* HostWindow() override { return &window; }

    PgConnection connection;
    QWidget window;
};

void makeSource(const QString& database, int rows)
{
    PgConnection c;
    c.open(serverParams(database));
    const PgResult r = c.query(QStringLiteral("select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                                              " where n.nspname = 'dup_bench' and c.relname = 'source'"
                                              " and c.reltuples = %1")
                                   .arg(rows));
    if (r.value(0, 0) == QLatin1String("1"))
        return;
    std::fprintf(stderr, "making %d rows\n", rows);
    c.exec(QStringLiteral("drop schema if exists dup_bench cascade; create schema dup_bench;"
                          " create table dup_bench.source (id bigint, a int, b text, c timestamptz);"
                          " insert into dup_bench.source select g, g % 1000, md5(g::text), now() - g * interval '1 s'"
                          " from generate_series(1, %1) g; analyze dup_bench.source")
               .arg(rows),
           {}, PgConnection::Mode::Raw);
}

void dropCopy(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    c.exec(QStringLiteral("drop table if exists dup_bench.copy"), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("checkpoint"), {}, PgConnection::Mode::Raw);
}

// Presses Commit in the apply dialog as soon as it shows, keeping the script it held.
void commitWhenShown(QString* script)
{
    QTimer::singleShot(0, [script] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            commitWhenShown(script);
            return;
        }
        *script = modal->findChild<QsciScintilla*>(QStringLiteral("meScript"))->text();
        modal->findChild<QPushButton*>(QStringLiteral("btnCommit"))->click();
    });
}

double dialogRun(const QString& database, QString* script)
{
    BenchHost host(database);
    TEditorTarget t;
    t.schema = kSchema;
    t.name = QStringLiteral("source");
    t.mode = EditorModeEdit;
    TOpenedWindow* opened = OpenWindow(bkTable, TWindowRole::Duplicate, t, host);
    auto* dialog = dynamic_cast<TFduplicateObject*>(opened);
    if (!dialog) {
        std::fprintf(stderr, "the duplicate dialog did not open\n");
        std::exit(2);
    }
    dialog->edtName->setText(QStringLiteral("copy"));
    dialog->cbxCopyData->setChecked(true);
    const QPointer<QWidget> window = dialog;
    QElapsedTimer clock;
    clock.start();
    commitWhenShown(script);
    dialog->btnCompile->click();
    while (window && window->isVisible())
        QCoreApplication::processEvents();
    // A failed commit would have shown a message and ended the run.
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{3, 5000000};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat, rows = options.rows;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_duplicate"));
    FailingPrompts prompts;
    Prompts::install(&prompts);
    std::vector<double> ours;
    std::vector<double> theirs;
    try {
        ensureDatabase(database);
        makeSource(database, rows);
        for (int r = 0; r < repeat; ++r) {
            dropCopy(database);
            QString script;
            ours.push_back(dialogRun(database, &script));
            dropCopy(database);
            theirs.push_back(psqlRun(database, script));
            std::fprintf(stderr, "run %d of %d: dialog %.0f ms, psql %.0f ms\n", r + 1, repeat, ours.back(),
                         theirs.back());
        }
        dropCopy(database);
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    BenchReport report("bench_duplicate_table", repeat);
    report.measure(QStringLiteral("Duplicate Table with Copy Data, %1 rows, Compile to closed").arg(rows).toStdString(),
                   ours, "psql -1, the same statements", theirs, "ms", BenchGoal::none("none set"));
    report.finish();
    return 0;
}
