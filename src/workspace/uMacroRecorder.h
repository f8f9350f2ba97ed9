#pragma once

// The keyboard-macro recorder of a workspace window (sMacroRec). The macro belongs to the
// window, not to an editor: the steps live here, recording follows the current tab's editor,
// and closing the tab that was being recorded ends the recording but keeps what it caught.
//
// Steps are the editor component's own recorded messages. Its text stream (the one QsciMacro
// saves and loads) is the file format; since the component plays any message with any
// argument, a text is only taken when every step is an editing command the recorder itself
// records, with its text length right.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QsciScintilla;

struct TMacroStep
{
    unsigned int msg = 0;
    unsigned long wParam = 0;
    QByteArray text; // without the terminating zero

    bool operator==(const TMacroStep& other) const
    {
        return msg == other.msg && wParam == other.wParam && text == other.text;
    }
};

// True for an editing command that recording produces: the editor's key commands without an
// argument, typed text (replace selection) and added text whose length argument is its length.
bool MacroStepAllowed(const TMacroStep& step);

// The printable text of the steps, as the editor component writes it.
QString MacroText(const QList<TMacroStep>& steps);
// Reads such a text. False, and steps left as they were, when the text is malformed or holds a
// step that MacroStepAllowed refuses.
bool ReadMacroText(const QString& text, QList<TMacroStep>* steps);

// Plays down to the end of the text: plays while the caret is above the end (lineCount lines,
// taken once, caret lines from 0); the play that starts on the last line is the last, and so
// is one that leaves the caret on the line it started from or above it (it would never reach
// the end). Returns the number of plays.
int PlayToEnd(int lineCount, const std::function<int()>& caretLine, const std::function<void()>& playOnce);

class TMacroRecorder : public QObject
{
    Q_OBJECT
public:
    enum State { Stopped, Recording, Paused };

    explicit TMacroRecorder(QObject* parent = nullptr);
    ~TMacroRecorder() override;

    State state() const { return m_state; }
    const QList<TMacroStep>& steps() const { return m_steps; }
    QsciScintilla* editor() const;

    // The current tab's editor (nullptr: none). While recording, the recording goes on there.
    void Attach(QsciScintilla* editor);
    // A new recording on the attached editor replaces the macro.
    void StartRecording();
    void StopRecording();
    // The editor component knows no pause: pausing ends its recording, resuming starts another
    // one whose steps are appended.
    void PauseRecording();
    void ResumeRecording();

    // Plays the macro once on editor (the attached one when nullptr). Nothing while recording.
    void Play(QsciScintilla* editor = nullptr);

    // Files. False with the reason in error; the macro is unchanged then. A file that holds
    // anything but recorded editing commands is refused with "<file name> is not a macro file.".
    bool LoadFromFile(const QString& fileName, QString* error);
    bool SaveToFile(const QString& fileName, QString* error) const;

signals:
    // The recording ended without a command: its editor went away.
    void recordingLost();

private:
    void listen(bool on);
    void record(unsigned int msg, unsigned long wParam, void* lParam);
    void editorGone();

    QPointer<QsciScintilla> m_editor;
    QList<TMacroStep> m_steps;
    State m_state = Stopped;
    QMetaObject::Connection m_recordWatch;
    QMetaObject::Connection m_goneWatch;
};
