/*
 * Records an editor's key commands and typed text as steps, turns them into one line of printable
 * text and back, and plays them again. Steps come in through the editor's SCN_MACRORECORD signal,
 * handled by record(), or from a file through ReadMacroText(); both ways pass MacroStepAllowed(),
 * so m_steps holds nothing that filter refuses. Play() and SaveToFile() both use MacroText(), so
 * what is played is the text that would be saved. listen() starts and stops the component's
 * recording, and the state methods and Attach() call it around their changes.
 */
#include "uMacroRecorder.h"

#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

namespace {

using B = QsciScintillaBase;

// The editor's key commands: what a recording made from the keyboard holds besides typed text.
const QSet<unsigned int>& keyCommands()
{
    // A command left out of this set is dropped while recording, and makes a file that holds it
    // fail to load.
    static const QSet<unsigned int> commands = {
        B::SCI_LINEDOWN, B::SCI_LINEDOWNEXTEND, B::SCI_LINEDOWNRECTEXTEND, B::SCI_LINESCROLLDOWN,
        B::SCI_LINEUP, B::SCI_LINEUPEXTEND, B::SCI_LINEUPRECTEXTEND, B::SCI_LINESCROLLUP,
        B::SCI_SCROLLTOSTART, B::SCI_SCROLLTOEND, B::SCI_VERTICALCENTRECARET, B::SCI_PARADOWN,
        B::SCI_PARADOWNEXTEND, B::SCI_PARAUP, B::SCI_PARAUPEXTEND, B::SCI_CHARLEFT, B::SCI_CHARLEFTEXTEND,
        B::SCI_CHARLEFTRECTEXTEND, B::SCI_CHARRIGHT, B::SCI_CHARRIGHTEXTEND, B::SCI_CHARRIGHTRECTEXTEND,
        B::SCI_WORDLEFT, B::SCI_WORDLEFTEXTEND, B::SCI_WORDRIGHT, B::SCI_WORDRIGHTEXTEND, B::SCI_WORDLEFTEND,
        B::SCI_WORDLEFTENDEXTEND, B::SCI_WORDRIGHTEND, B::SCI_WORDRIGHTENDEXTEND, B::SCI_WORDPARTLEFT,
        B::SCI_WORDPARTLEFTEXTEND, B::SCI_WORDPARTRIGHT, B::SCI_WORDPARTRIGHTEXTEND, B::SCI_HOME,
        B::SCI_HOMEEXTEND, B::SCI_HOMERECTEXTEND, B::SCI_HOMEDISPLAY, B::SCI_HOMEDISPLAYEXTEND,
        B::SCI_HOMEWRAP, B::SCI_HOMEWRAPEXTEND, B::SCI_VCHOME, B::SCI_VCHOMEEXTEND, B::SCI_VCHOMERECTEXTEND,
        B::SCI_VCHOMEWRAP, B::SCI_VCHOMEWRAPEXTEND, B::SCI_LINEEND, B::SCI_LINEENDEXTEND,
        B::SCI_LINEENDRECTEXTEND, B::SCI_LINEENDDISPLAY, B::SCI_LINEENDDISPLAYEXTEND, B::SCI_LINEENDWRAP,
        B::SCI_LINEENDWRAPEXTEND, B::SCI_DOCUMENTSTART, B::SCI_DOCUMENTSTARTEXTEND, B::SCI_DOCUMENTEND,
        B::SCI_DOCUMENTENDEXTEND, B::SCI_PAGEUP, B::SCI_PAGEUPEXTEND, B::SCI_PAGEUPRECTEXTEND,
        B::SCI_PAGEDOWN, B::SCI_PAGEDOWNEXTEND, B::SCI_PAGEDOWNRECTEXTEND, B::SCI_STUTTEREDPAGEUP,
        B::SCI_STUTTEREDPAGEUPEXTEND, B::SCI_STUTTEREDPAGEDOWN, B::SCI_STUTTEREDPAGEDOWNEXTEND,
        B::SCI_CLEAR, B::SCI_DELETEBACK, B::SCI_DELETEBACKNOTLINE, B::SCI_DELWORDLEFT, B::SCI_DELWORDRIGHT,
        B::SCI_DELWORDRIGHTEND, B::SCI_DELLINELEFT, B::SCI_DELLINERIGHT, B::SCI_LINEDELETE, B::SCI_LINECUT,
        B::SCI_LINECOPY, B::SCI_LINETRANSPOSE, B::SCI_LINEDUPLICATE, B::SCI_SELECTALL,
        B::SCI_MOVESELECTEDLINESUP, B::SCI_MOVESELECTEDLINESDOWN, B::SCI_SELECTIONDUPLICATE,
        B::SCI_LOWERCASE, B::SCI_UPPERCASE, B::SCI_CUT, B::SCI_COPY, B::SCI_PASTE,
        B::SCI_EDITTOGGLEOVERTYPE, B::SCI_NEWLINE, B::SCI_FORMFEED, B::SCI_TAB, B::SCI_BACKTAB,
        B::SCI_CANCEL, B::SCI_UNDO, B::SCI_REDO, B::SCI_ZOOMIN, B::SCI_ZOOMOUT, B::SCI_LINEREVERSE,
    };
    return commands;
}

// A macro file bigger than this is not something a user recorded.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

bool isPlain(char c)
{
    // Space separates the tokens and the backslash starts an escape, so neither may appear raw.
    // Bytes from 128 up fail whether char is signed or not: they are then below the space or above
    // the tilde.
    return c > ' ' && c <= '~' && c != '"' && c != '\\';
}

int hexValue(QChar c)
{
    // A character outside Latin-1 becomes 0 here and ends up as -1.
    const char l = c.toLatin1();
    if (l >= '0' && l <= '9')
        return l - '0';
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    if (l >= 'A' && l <= 'F')
        return l - 'A' + 10;
    return -1;
}

// Turns a token back into bytes: a\20b gives the three bytes "a b". When it returns false, out may
// hold the part decoded so far.
bool decodeText(const QString& token, QByteArray* out)
{
    out->clear();
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 2 >= token.size())
                return false;
            const int hi = hexValue(token.at(i + 1));
            const int lo = hexValue(token.at(i + 2));
            if (hi < 0 || lo < 0)
                return false;
            // For \41 this is 4 * 16 + 1 = 65, the letter A. The two digits are skipped here, the
            // backslash by the loop.
            out->append(char(hi * 16 + lo));
            i += 2;
        } else if (c.unicode() < 128 && isPlain(char(c.unicode()))) {
            out->append(char(c.unicode()));
        } else {
            return false;
        }
    }
    return true;
}

bool readNumber(const QString& token, unsigned long* value)
{
    bool ok = false;
    *value = token.toULong(&ok);
    return ok;
}

} // namespace

bool MacroStepAllowed(const TMacroStep& step)
{
    // The editor reads replacement text up to the first zero, so a zero inside would cut it short.
    if (step.text.contains('\0'))
        return false;
    if (step.msg == B::SCI_REPLACESEL)
        return step.wParam == 0;
    // The length argument is what the editor reads: it must be the text's own.
    if (step.msg == B::SCI_ADDTEXT)
        return step.wParam == static_cast<unsigned long>(step.text.size()) && !step.text.isEmpty();
    return keyCommands().contains(step.msg) && step.wParam == 0 && step.text.isEmpty();
}

QString MacroText(const QList<TMacroStep>& steps)
{
    // Each step is message, argument and text length, then the escaped text if there is any.
    // Message 2170 with argument 0 and text "a b" gives 2170 0 3 a\20b\00: the length leaves out
    // the closing zero.
    QString out;
    for (const TMacroStep& step : steps) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += QStringLiteral("%1 %2 %3").arg(step.msg).arg(step.wParam).arg(step.text.size());
        if (step.text.isEmpty())
            continue;
        out += QLatin1Char(' ');
        // The terminating zero goes with the text, as the editor component writes it.
        QByteArray bytes = step.text;
        bytes.append('\0');
        for (const char c : std::as_const(bytes)) {
            if (isPlain(c))
                out += QLatin1Char(c);
            else
                out += QStringLiteral("\\%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

bool ReadMacroText(const QString& text, QList<TMacroStep>* steps)
{
    // Line breaks and runs of blanks count as one separator. Blank text is valid and gives an
    // empty macro.
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<TMacroStep> read;
    qsizetype i = 0;
    while (i < tokens.size()) {
        if (i + 3 > tokens.size())
            return false;
        unsigned long msg = 0;
        unsigned long length = 0;
        TMacroStep step;
        // The range is checked before the cast below: where unsigned long has 64 bits, 4294969466
        // would otherwise be cut to 2170 and pass as another message.
        if (!readNumber(tokens.at(i), &msg) || !readNumber(tokens.at(i + 1), &step.wParam)
            || !readNumber(tokens.at(i + 2), &length) || msg > 0xffffffffUL)
            return false;
        step.msg = static_cast<unsigned int>(msg);
        i += 3;
        if (length > 0) {
            if (i >= tokens.size() || !decodeText(tokens.at(i), &step.text))
                return false;
            ++i;
            // The closing zero is optional: for length 3, three bytes are taken, and so are four
            // when the last is zero.
            if (static_cast<unsigned long>(step.text.size()) == length + 1 && step.text.endsWith('\0'))
                step.text.chop(1);
            if (static_cast<unsigned long>(step.text.size()) != length)
                return false;
        }
        if (!MacroStepAllowed(step))
            return false;
        read.append(step);
    }
    *steps = read;
    return true;
}

int PlayToEnd(int lineCount, const std::function<int()>& caretLine, const std::function<void()>& playOnce)
{
    int plays = 0;
    while (caretLine() < lineCount) {
        const int before = caretLine();
        playOnce();
        ++plays;
        if (before >= lineCount - 1 || caretLine() <= before)
            break;
    }
    return plays;
}

// ---- The recorder ---------------------------------------------------------------------------

TMacroRecorder::TMacroRecorder(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("sMacroRec"));
}

TMacroRecorder::~TMacroRecorder()
{
    listen(false);
}

QsciScintilla* TMacroRecorder::editor() const
{
    return m_editor;
}

void TMacroRecorder::listen(bool on)
{
    // Dropping the old connection first keeps at most one alive, so no step is recorded twice when
    // listen(true) follows listen(true).
    disconnect(m_recordWatch);
    if (m_editor)
        m_editor->SendScintilla(B::SCI_STOPRECORD);
    if (!on || !m_editor)
        return;
    m_recordWatch = connect(m_editor, &QsciScintillaBase::SCN_MACRORECORD, this, &TMacroRecorder::record);
    m_editor->SendScintilla(B::SCI_STARTRECORD);
}

void TMacroRecorder::Attach(QsciScintilla* editor)
{
    if (editor == m_editor)
        return;
    const bool recording = m_state == Recording;
    // This must run while m_editor is still the old editor, or that one would go on recording.
    if (recording)
        listen(false);
    // Without this, destroying an editor left earlier would end the recording on the new one.
    disconnect(m_goneWatch);
    m_editor = editor;
    if (m_editor)
        m_goneWatch = connect(m_editor, &QObject::destroyed, this, &TMacroRecorder::editorGone);
    if (recording)
        listen(true);
}

void TMacroRecorder::editorGone()
{
    // On destroyed() the editor part of the object is already gone, so no message may be sent to
    // it; that is why listen(false) is not used here. A paused recording ends as lost too.
    m_editor = nullptr;
    if (m_state == Stopped)
        return;
    disconnect(m_recordWatch);
    m_state = Stopped;
    emit recordingLost();
}

void TMacroRecorder::StartRecording()
{
    // With no editor attached the state still becomes Recording, and listening begins once
    // Attach() brings one.
    m_steps.clear();
    m_state = Recording;
    listen(true);
}

void TMacroRecorder::StopRecording()
{
    if (m_state == Recording)
        listen(false);
    m_state = Stopped;
}

void TMacroRecorder::PauseRecording()
{
    if (m_state != Recording)
        return;
    listen(false);
    m_state = Paused;
}

void TMacroRecorder::ResumeRecording()
{
    // From Stopped this does nothing, so a finished macro is not extended by accident.
    if (m_state != Paused)
        return;
    m_state = Recording;
    listen(true);
}

void TMacroRecorder::record(unsigned int msg, unsigned long wParam, void* lParam)
{
    TMacroStep step;
    step.msg = msg;
    step.wParam = wParam;
    // Added text comes with its length in wParam, replacement text ends at its zero. Both are
    // copied, since the pointer is only good during the notification.
    if (lParam && msg == B::SCI_ADDTEXT)
        step.text = QByteArray(static_cast<const char*>(lParam), qsizetype(wParam));
    else if (lParam && msg == B::SCI_REPLACESEL)
        step.text = QByteArray(static_cast<const char*>(lParam));
    // Only what a file may bring back is kept, so that every saved recording loads again.
    if (!MacroStepAllowed(step))
        return;
    // Typing arrives in small pieces, which are joined into one step until another command comes
    // between: typing abc leaves a single step.
    if (msg == B::SCI_REPLACESEL && !m_steps.isEmpty() && m_steps.last().msg == B::SCI_REPLACESEL) {
        m_steps.last().text += step.text;
        return;
    }
    m_steps.append(step);
}

void TMacroRecorder::Play(QsciScintilla* editor)
{
    QsciScintilla* target = editor ? editor : m_editor.data();
    if (!target || m_state == Recording || m_steps.isEmpty())
        return;
    // The steps go through their text form because that is what QsciMacro loads.
    QsciMacro macro(target);
    if (macro.load(MacroText(m_steps)))
        macro.play();
}

bool TMacroRecorder::LoadFromFile(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QString notMacro = QStringLiteral("%1 is not a macro file.").arg(QFileInfo(fileName).fileName());
    // Checked before reading, so that a huge file is not brought into memory.
    if (file.size() > kMaxFileSize) {
        *error = notMacro;
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even after an error, and a part of a macro could still parse
    // as a shorter one.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // The format is plain ASCII. Byte 160 would otherwise become a no-break space and be taken for
    // a separator.
    for (const char c : bytes)
        if (uchar(c) > 127) {
            *error = notMacro;
            return false;
        }
    QList<TMacroStep> steps;
    if (!ReadMacroText(QString::fromLatin1(bytes), &steps)) {
        *error = notMacro;
        return false;
    }
    m_steps = steps;
    return true;
}

bool TMacroRecorder::SaveToFile(const QString& fileName, QString* error) const
{
    // The text goes to a temporary file that replaces the target in commit(), so a failed save
    // leaves an existing file as it was. An earlier write error makes commit() fail too, so
    // write() needs no check of its own.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    file.write(MacroText(m_steps).toLatin1());
    if (!file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
