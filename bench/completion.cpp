// How fast the SQL editor's completion answers on a large schema, next to psql running the
// same catalog queries in the same run.
//
//   scripts/test-server start /tmp/bench-server && . /tmp/bench-server/env
//   build/bin/bench_completion [--repeat R] [--rebuild]
//
// It measures on the browser benchmark's schema (BrowserBenchSchema.h), to which it adds the
// table bench_wide.wide of 1,000 columns. R times (default 5), taking turns with psql; each
// figure is the median:
//   fill    a new workspace window (offscreen): from the start of the object list's fill (at
//           the first Ctrl+Space) until that list is on screen;
//   again   a later Ctrl+Space, and one typed character that narrows the list;
//   columns "." after the 1,000-column table until its column list is on screen;
//   hint    the parameter hint of a function until it is on screen. It comes 1200 ms after
//           "(": the window's session has been idle that long, and a session that wakes from
//           idle answers its first read about twice as slowly as one kept busy. Both psql
//           sessions idle as long before the hint's text;
//   psql    psql -X runs the same texts (parameters as literals) with \timing on, in a session
//           that has run them once before; and, as "psql once", in a new session that runs
//           them once (after the reads the window runs when it connects). The window's
//           session has read more than that (the browser's lists) and less than the warm one:
//           the two figures bound a fair comparison.

#include "BenchReport.h"
#include "BenchServer.h"
#include "BrowserBenchSchema.h"
#include "FailingPrompts.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "platform/ui/Prompts.h"
#include "sql/uBrowserLists.h"
#include "sql/uCompletion.h"
#include "workspace/uCompletionAids.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A key as the user types it (press and release), delivered at once.
void press(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &up);
}

void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        press(w, c.toUpper().unicode(), QString(c));
        QApplication::processEvents();
    }
}

const QString kWideSchema = QStringLiteral("bench_wide");

void prepareWide(const QString& database)
{
    PgConnection c;
    c.open(serverParams(database));
    if (c.query(QStringLiteral("select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                               "where c.relname = 'wide' and n.nspname = 'bench_wide'"))
            .rowCount()
        > 0)
        return;
    QStringList columns;
    for (int i = 1; i <= 1000; ++i)
        columns << QStringLiteral("c%1 int").arg(i);
    c.exec(QStringLiteral("create schema if not exists bench_wide"), {}, PgConnection::Mode::Raw);
    c.exec(QStringLiteral("create table bench_wide.wide (%1)").arg(columns.join(QStringLiteral(", "))), {},
           PgConnection::Mode::Raw);
}

QString literal(QString text, const QList<QPair<QString, QString>>& params)
{
    for (const auto& [name, value] : params)
        text.replace(QLatin1Char(':') + name, quoteLiteral(value));
    return text;
}

// The texts the object list's fill sends, as psql gets them.
QStringList fillTexts()
{
    QStringList texts = {QStringLiteral("select word from pg_get_keywords() where catcode <> 'U'")};
    for (const TCompletionSource& s : CompletionSources())
        texts << literal(CompletionListSql(s), {{QStringLiteral("asschema"), kSchema}});
    return texts;
}

double sum(const std::vector<double>& v)
{
    double total = 0;
    for (double t : v)
        total += t;
    return total;
}

struct Workspace
{
    std::unique_ptr<TFnewSchema> window;
    QsciScintilla* editor = nullptr;
    TCompletionAids* aids = nullptr;
};

Workspace openWorkspace(const QString& database, const QString& schema)
{
    const PgConnectionParams p = serverParams(database);
    Workspace w;
    w.window = std::make_unique<TFnewSchema>();
    w.window->SchemaName = schema;
    w.window->Connect(schema, database, p.host, p.password, p.user, QStringLiteral("UTF8"), QString(), p.port);
    w.window->AddSqlTab();
    w.window->resize(1200, 800);
    w.window->show();
    QApplication::processEvents();
    w.editor = w.window->SqlTabs->CurrentTab()->editor;
    w.aids = w.window->CompletionAids;
    w.editor->setFocus();
    return w;
}

// What the program's event loop does between two keystrokes (repaints, deletions of closed
// windows) is done here, not inside the next timed step.
void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void closeList(QsciScintilla* editor)
{
    press(editor, Qt::Key_Escape);
    editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    editor->clear();
    settle();
}


} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchOptions options{.repeat = 5, .takesRebuild = true};
    if (!readBenchOptions(argc, argv, options))
        return 2;
    const int repeat = options.repeat;
    const bool rebuild = options.rebuild;
    if (!serverNamed())
        return 2;
    const QString database = env("KORVALDE_BENCH_DATABASE", QStringLiteral("korvalde_bench_browser"));
    if (!prepare(database, rebuild))
        return 2;
    try {
        prepareWide(database);
    } catch (const PgError& e) {
        std::fprintf(stderr, "cannot make the wide table: %s\n", qPrintable(e.text()));
        return 2;
    }
    FailingPrompts prompts;
    Prompts::install(&prompts);

    const QStringList fill = fillTexts();
    const QString columnsText = literal(ColumnListSql(), {{QStringLiteral("asschema"), kWideSchema},
                                                          {QStringLiteral("astable"), QStringLiteral("wide")}});
    const auto hintText = [](const QString& function) {
        return literal(FunctionHintSql(), {{QStringLiteral("asschema"), kSchema}, {QStringLiteral("asname"), function}});
    };
    // What the window reads when it connects, before any list (its hint read is for one of the
    // schema's functions).
    const QStringList connectTexts = {
        QStringLiteral("select word from pg_get_keywords() where catcode <> 'U'"),
        literal(ColumnListSql(), {{QStringLiteral("asschema"), kWideSchema}, {QStringLiteral("astable"), QString()}}),
        hintText(QStringLiteral("f2"))};
    constexpr int kHintIdleMs = 1200;

    std::vector<double> fillOurs, fillPsql, fillPsqlOnce, again, typed, columns, columnsPsql, columnsPsqlOnce, hint,
        hintPsql, hintPsqlOnce;
    int entries = 0;
    try {
        for (int r = 0; r < repeat; ++r) {
            Workspace w = openWorkspace(database, kSchema);
            typeText(w.editor, QStringLiteral("select * from t"));
            settle();
            QElapsedTimer clock;
            clock.start();
            press(w.editor, Qt::Key_Space, QStringLiteral(" "), Qt::ControlModifier);
            QApplication::processEvents();
            fillOurs.push_back(clock.nsecsElapsed() / 1e6);
            if (!w.aids->activeList()) {
                std::fprintf(stderr, "the object list did not show\n");
                return 3;
            }
            entries = int(w.aids->sacCode->items.size());
            closeList(w.editor);

            typeText(w.editor, QStringLiteral("select * from t"));
            clock.restart();
            press(w.editor, Qt::Key_Space, QStringLiteral(" "), Qt::ControlModifier);
            QApplication::processEvents();
            again.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            typeText(w.editor, QStringLiteral("1"));
            QApplication::processEvents();
            typed.push_back(clock.nsecsElapsed() / 1e6);
            closeList(w.editor);

            fillPsql.push_back(sum(psqlTimes(database, fill)));
            fillPsqlOnce.push_back(sum(psqlTimesAfter(database, {}, fill)));

            Workspace wide = openWorkspace(database, kWideSchema);
            typeText(wide.editor, QStringLiteral("select wide"));
            settle();
            clock.restart();
            typeText(wide.editor, QStringLiteral("."));
            QApplication::processEvents();
            columns.push_back(clock.nsecsElapsed() / 1e6);
            if (wide.aids->sacFieldsTable->items.size() != 1001) {
                std::fprintf(stderr, "the column list has %d entries\n", int(wide.aids->sacFieldsTable->items.size()));
                return 3;
            }
            columnsPsql.push_back(sum(psqlTimes(database, {columnsText})));
            columnsPsqlOnce.push_back(sum(psqlTimesAfter(database, connectTexts, {columnsText})));

            typeText(w.editor, QStringLiteral("select f1("));
            w.aids->sacParam->stop();
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(kHintIdleMs));
            clock.restart();
            w.aids->ShowParamHint();
            QApplication::processEvents();
            hint.push_back(clock.nsecsElapsed() / 1e6);
            if (w.aids->hintText.isEmpty()) {
                std::fprintf(stderr, "no hint\n");
                return 3;
            }
            const QString f1 = hintText(QStringLiteral("f1"));
            hintPsql.push_back(sum(psqlTimesAfter(database, {f1}, {f1}, kHintIdleMs)));
            hintPsqlOnce.push_back(sum(psqlTimesAfter(database, connectTexts, {f1}, kHintIdleMs)));
        }
    } catch (const PgError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }

    BenchReport report("bench_completion", repeat);
    report.note(QStringLiteral("object list: %1 entries").arg(entries).toStdString());
    // Each against psql in a warm session and in a new one: the two bound a fair comparison.
    const auto both = [&report](const std::string& what, const std::vector<double>& ours,
                                const std::vector<double>& warm, const std::vector<double>& once, double bound) {
        report.measure(what, ours, "psql, warm session", warm, "ms", BenchGoal::atMost(bound));
        report.measure(what, ours, "psql, new session", once, "ms", BenchGoal::atMost(bound));
    };
    both("fill to list on screen", fillOurs, fillPsql, fillPsqlOnce, 1.5);
    report.measure("later Ctrl+Space", again, "the first fill", fillOurs, "ms", BenchGoal::atMost(0.1));
    report.measure("typed character", typed, "the first fill", fillOurs, "ms", BenchGoal::atMost(0.1));
    both("1,000-column list", columns, columnsPsql, columnsPsqlOnce, 2);
    both("hint", hint, hintPsql, hintPsqlOnce, 2);
    return report.finish();
}
