/*
 * Records what is typed into a QScintilla editor, plays it back into another one, and checks the
 * text form in which macros are kept. A recorder is attached to an editor and started; key clicks
 * then turn into steps that MacroText writes and ReadMacroText reads, directly or through a file.
 * Reading is all or nothing: one step outside the accepted editing commands, or with arguments
 * that do not fit, leaves the earlier steps as they were. The last tests drive the repeat rules
 * with plain numbers, without an editor.
 */
#include "workspace/uMacroRecorder.h"
#include "workspace/uSeveralPlayback.h"

#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>

#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using B = QsciScintillaBase;

namespace {

// A short write counts as a failure too, so a test does not go on with half a file.
bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(MacroText, ARecordingTypedIntoTheEditorSavesAndLoadsAgain)
{
    QsciScintilla editor;
    TMacroRecorder recorder;
    recorder.Attach(&editor);
    recorder.StartRecording();
    // Quote, backslash and blank are the characters that the text form has to escape; the keys
    // after them give commands without text.
    QTest::keyClicks(&editor, "ab\"\\ x");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClick(&editor, Qt::Key_Home);
    QTest::keyClick(&editor, Qt::Key_Up);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QTest::keyClick(&editor, Qt::Key_Delete);
    QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
    recorder.StopRecording();
    ASSERT_FALSE(recorder.steps().isEmpty());

    // The text is the editor component's own: its macro reads it back to the same steps.
    const QString text = MacroText(recorder.steps());
    QsciMacro component(&editor);
    ASSERT_TRUE(component.load(text));
    EXPECT_EQ(component.save(), text);

    QList<TMacroStep> read;
    ASSERT_TRUE(ReadMacroText(text, &read));
    EXPECT_EQ(read, recorder.steps());
}

TEST(MacroText, OnlyRecordedEditingCommandsAreRead)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"empty macro", "", true},
        {"typed text", "2170 0 3 abc\\00", true},
        {"typed text without the zero", "2170 0 3 abc", true},
        {"escaped blank and quote", "2170 0 3 a\\20\\22", true},
        {"key commands", "2300 0 0 2326 0 0 2331 0 0", true},
        {"added text of its own length", "2001 3 3 xyz\\00", true},
        {"added text longer than its length says", "2001 300 3 xyz\\00", false},
        {"text shorter than its length", "2170 0 5 abc\\00", false},
        {"text longer than its length", "2170 0 1 abc\\00", false},
        {"a zero inside the text", "2170 0 3 a\\00b", false},
        {"key command with an argument", "2300 7 0", false},
        {"set the document pointer", "2358 0 0", false},
        {"set text", "2181 0 3 abc\\00", false},
        {"direct function", "2184 0 0", false},
        {"insert at a position", "2003 99999 3 abc\\00", false},
        {"missing text", "2170 0 3", false},
        {"not a number", "abc 0 0", false},
        {"truncated step", "2300 0", false},
        {"bad escape", "2170 0 1 \\zz", false},
        {"quote in text", "2170 0 1 \"", false},
        {"a message number too big", "4294969466 0 3 abc", false},
    };
    // The last number is 4294967296 + 2170: cut to 32 bits it would pass as the accepted 2170, so
    // the range has to be checked before narrowing. In the 2001 cases the first argument repeats
    // the text length, 3 for xyz; 300 would claim more text than there is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, because an empty list could not show that a refused text left it
        // alone.
        QList<TMacroStep> steps = {TMacroStep{B::SCI_TAB, 0, {}}};
        const QList<TMacroStep> before = steps;
        EXPECT_EQ(ReadMacroText(QString::fromLatin1(c.text), &steps), c.read);
        if (!c.read) {
            EXPECT_EQ(steps, before);
        }
    }
}

TEST(MacroFile, ACraftedFileIsRefusedAndTheMacroKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QsciScintilla editor;
    TMacroRecorder recorder;
    recorder.Attach(&editor);
    recorder.StartRecording();
    QTest::keyClicks(&editor, "x");
    recorder.StopRecording();
    const QList<TMacroStep> recorded = recorder.steps();

    const QString saved = dir.filePath(QStringLiteral("typed.ntm"));
    QString error;
    ASSERT_TRUE(recorder.SaveToFile(saved, &error)) << error.toStdString();

    const QString crafted = dir.filePath(QStringLiteral("crafted.ntm"));
    // The first step alone would be accepted, so comparing the steps afterwards shows that nothing
    // of a refused file is taken over.
    ASSERT_TRUE(writeFile(crafted, "2170 0 1 a\\00 2358 0 0"));
    EXPECT_FALSE(recorder.LoadFromFile(crafted, &error));
    EXPECT_EQ(error, QStringLiteral("crafted.ntm is not a macro file."));
    EXPECT_EQ(recorder.steps(), recorded);

    const QString binary = dir.filePath(QStringLiteral("binary.ntm"));
    ASSERT_TRUE(writeFile(binary, QByteArray("2170 0 1 \xff\xfe")));
    EXPECT_FALSE(recorder.LoadFromFile(binary, &error));
    EXPECT_EQ(error, QStringLiteral("binary.ntm is not a macro file."));

    EXPECT_FALSE(recorder.LoadFromFile(dir.filePath(QStringLiteral("missing.ntm")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.ntm"))) << error.toStdString();
    EXPECT_EQ(recorder.steps(), recorded);

    EXPECT_FALSE(recorder.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/m.ntm")), &error));
    EXPECT_FALSE(error.isEmpty());

    // Neither attached nor recorded with: loading needs no editor, and the steps can come from
    // nowhere but the file.
    TMacroRecorder other;
    ASSERT_TRUE(other.LoadFromFile(saved, &error)) << error.toStdString();
    EXPECT_EQ(other.steps(), recorded);
}

TEST(MacroRecorder, PauseEndsTheRecordingAndResumeAppends)
{
    QsciScintilla first;
    QsciScintilla second;
    TMacroRecorder recorder;
    recorder.Attach(&first);
    recorder.StartRecording();
    QTest::keyClicks(&first, "ab");
    recorder.PauseRecording();
    QTest::keyClicks(&first, "zz"); // typed while paused: not recorded
    recorder.ResumeRecording();
    recorder.Attach(&second); // a tab change while recording goes on in the new editor
    QTest::keyClicks(&second, "c");
    recorder.StopRecording();
    QTest::keyClicks(&second, "zz");

    QsciScintilla target;
    // The editor to play into is given here and need not be the attached one; abc is ab from the
    // first editor and c from the second.
    recorder.Play(&target);
    EXPECT_EQ(target.text(), QStringLiteral("abc"));

    // A new recording replaces the macro.
    recorder.StartRecording();
    QTest::keyClicks(&second, "d");
    recorder.StopRecording();
    target.clear();
    recorder.Play(&target);
    EXPECT_EQ(target.text(), QStringLiteral("d"));
}

TEST(MacroRecorder, TheRecordedEditorGoingAwayStopsTheRecordingAndKeepsTheMacro)
{
    TMacroRecorder recorder;
    int lost = 0;
    QObject::connect(&recorder, &TMacroRecorder::recordingLost, [&lost] { ++lost; });
    // On the heap, so that the test can destroy it in the middle of a recording.
    auto* editor = new QsciScintilla;
    recorder.Attach(editor);
    recorder.StartRecording();
    QTest::keyClicks(editor, "kept");
    delete editor;
    EXPECT_EQ(recorder.state(), TMacroRecorder::Stopped);
    EXPECT_EQ(lost, 1);
    QsciScintilla target;
    recorder.Play(&target);
    EXPECT_EQ(target.text(), QStringLiteral("kept"));
}

TEST(MacroPlayback, ToTheEndStopsAtTheLastLineOrWhenTheCaretDoesNotGoDown)
{
    struct Case
    {
        const char* name;
        int lines;
        int start;
        int step; // how far one play moves the caret
        int plays;
    };
    const Case cases[] = {
        {"one line down per play", 5, 0, 1, 5},
        {"already on the last line", 5, 4, 1, 1},
        {"two lines per play", 5, 0, 2, 3},
        {"caret does not move", 5, 1, 0, 1},
        {"caret moves up", 5, 3, -1, 1},
        {"past the end", 5, 2, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int caret = c.start;
        const int plays = PlayToEnd(c.lines, [&caret] { return caret; }, [&caret, &c] { caret += c.step; });
        EXPECT_EQ(plays, c.plays);
    }
}

TEST(MacroPlayback, CountTyped)
{
    // A result of 0 means refused, since no valid count is 0. 65535 is the highest accepted and
    // 65536 the first one over; the long row of nines overflows an int and gives 0 too, and blanks
    // around the number are ignored.
    const QList<QPair<const char*, int>> cases = {
        {"1", 1}, {"65535", 65535}, {"0", 0}, {"65536", 0}, {"70000", 0}, {"", 0},
        {"99999999999999999999", 0}, {" 3 ", 3},
    };
    for (const auto& [text, count] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PlaybackCountOf(QString::fromLatin1(text)), count);
    }
}
