// The SQL monitor's trace without a window: the bounded list, the log file of the last Start,
// and the line of one event.
#include "sql/uSqlMonitorTrace.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sends one event through the shared SqlTrace instance, the way a monitor receives it once
// started. The tests that use it look only at the text, so connection and duration are fixed and
// the time is left unset.
void trace(const QString& text, SqlTraceEvent::Kind kind = SqlTraceEvent::Statement)
{
    SqlTraceEvent e;
    e.kind = kind;
    e.connection = QStringLiteral("user@host:5432/db");
    e.text = text;
    e.durationMs = 7;
    SqlTrace::instance().record(e);
}

// A file that cannot be opened and a file without lines both give an empty list, so callers assert
// the size before they take first(). Skipping empty parts drops the piece after the final line
// break, which would otherwise count as a line.
QStringList fileLines(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(SqlMonitorTrace, OneLinePerEventWithItsBreaksAsBlanks)
{
    SqlTraceEvent e;
    e.kind = SqlTraceEvent::Statement;
    e.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    e.connection = QStringLiteral("bob@db1:5432/shop");
    // Three kinds of break in one text: CR LF and the tab each become one blank, and the closing
    // line feed leaves nothing behind, so the expected line ends in "select 1 from x".
    e.text = QStringLiteral("select 1\r\nfrom\tx\n");
    e.durationMs = 12;
    EXPECT_EQ(TSqlMonitor::EventText(e),
              QStringLiteral("2026-01-02 03:04:05.006 Execute [bob@db1:5432/shop] 12 ms: select 1 from x"));
}

TEST(SqlMonitorTrace, TheListIsBoundedAndStopEndsTheLines)
{
    TSqlMonitor monitor;
    QStringList lines;
    monitor.OnLogTrace = [&lines](const QString& line) { lines << line; };
    monitor.MaxTraceCount = 5;
    QString error;
    ASSERT_TRUE(monitor.Start(&error));
    // Eight events against a limit of five: the callback gets all eight, while the list lets go of
    // the oldest, 0 to 2, and keeps "select 3" to "select 7".
    for (int i = 0; i < 8; ++i)
        trace(QStringLiteral("select %1").arg(i));
    EXPECT_EQ(lines.size(), 8);
    ASSERT_EQ(monitor.Traces().size(), 5);
    EXPECT_EQ(monitor.Traces().first().text, QStringLiteral("select 3"));
    EXPECT_EQ(monitor.Traces().last().text, QStringLiteral("select 7"));
    monitor.Stop();
    trace(QStringLiteral("select after"));
    EXPECT_EQ(lines.size(), 8);

    // The limit never goes past 1000.
    monitor.MaxTraceCount = 5000;
    ASSERT_TRUE(monitor.Start(&error));
    for (int i = 0; i < 1005; ++i)
        trace(QStringLiteral("select %1").arg(i));
    EXPECT_EQ(monitor.Traces().size(), 1000);
}

TEST(SqlMonitorTrace, AutoSaveAppendsToTheFileOfTheLastStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.log"));
    const QString second = dir.filePath(QStringLiteral("second.log"));
    TSqlMonitor monitor;
    QString error;
    monitor.AutoSave = true;
    monitor.FileName = first;
    ASSERT_TRUE(monitor.Start(&error)) << error.toStdString();
    trace(QStringLiteral("select 'one'"));
    monitor.Stop();
    // Changing the name while stopped opens nothing by itself; the next Start takes it up. The
    // first file must therefore still hold one line at the end.
    monitor.FileName = second;
    trace(QStringLiteral("select 'between'")); // stopped: nowhere
    ASSERT_TRUE(monitor.Start(&error)) << error.toStdString();
    trace(QStringLiteral("select 'two'"));
    // This statement must still leave a line, which is why two are expected in the second file,
    // but the line may not show the password.
    trace(QStringLiteral("alter role r password 'hunter2'"));
    monitor.Stop();

    const QStringList a = fileLines(first);
    ASSERT_EQ(a.size(), 1);
    EXPECT_TRUE(a.first().endsWith(QStringLiteral("select 'one'")));
    const QStringList b = fileLines(second);
    ASSERT_EQ(b.size(), 2);
    EXPECT_TRUE(b.first().endsWith(QStringLiteral("select 'two'")));
    EXPECT_FALSE(b.join(QLatin1Char('\n')).contains(QStringLiteral("hunter2")));

    // Started again on the same file: appended, not overwritten.
    monitor.FileName = first;
    ASSERT_TRUE(monitor.Start(&error));
    trace(QStringLiteral("select 'three'"));
    monitor.Stop();
    EXPECT_EQ(fileLines(first).size(), 2);
}

TEST(SqlMonitorTrace, AFileThatCannotBeWrittenKeepsItStopped)
{
    QTemporaryDir dir;
    TSqlMonitor monitor;
    monitor.AutoSave = true;
    // Two names that cannot be opened: one in a folder that does not exist, and an empty one. The
    // message carries the name as given, so the empty one reads "Cannot write the log file : " and
    // then the reason.
    for (const QString& name : {dir.filePath(QStringLiteral("no/such/folder/x.log")), QString()}) {
        SCOPED_TRACE(name.toStdString());
        monitor.FileName = name;
        QString error;
        EXPECT_FALSE(monitor.Start(&error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write the log file ") + name + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_FALSE(monitor.Active());
    }
}
