/*
 * Takes the place of the real dialogs while a test runs. Each prompt passes through take, which
 * logs it, removes the oldest expectation and returns that one's answer or file name. Expectations
 * are therefore met strictly in the order they were queued, and must be queued before the code
 * that prompts. Surprises and leftovers are recorded as test failures without throwing, so the
 * code under test runs on.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {
const char* kindName(ScriptedPrompts::Kind k)
{
    switch (k) {
    case ScriptedPrompts::Warning: return "Warning";
    case ScriptedPrompts::Information: return "Information";
    case ScriptedPrompts::Question: return "Question";
    case ScriptedPrompts::QuestionCancel: return "QuestionCancel";
    case ScriptedPrompts::OpenFile: return "OpenFile";
    case ScriptedPrompts::SaveFile: return "SaveFile";
    }
    return "?";
}
} // namespace

ScriptedPrompts::ScriptedPrompts() { Prompts::install(this); }

ScriptedPrompts::~ScriptedPrompts()
{
    Prompts::install(nullptr);
    for (const Expectation& e : m_queue)
        ADD_FAILURE() << "expected prompt never shown: " << kindName(e.kind) << " "
                      << e.textContains.toStdString();
}

ScriptedPrompts& ScriptedPrompts::expect(Kind kind, const QString& textContains, Answer answer)
{
    m_queue.append({kind, textContains, answer, {}});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::expectFile(Kind kind, const QString& fileName)
{
    // The empty text accepts any caption, and Yes only fills the field: file prompts use the file
    // name alone.
    m_queue.append({kind, {}, Yes, fileName});
    return *this;
}

ScriptedPrompts::Expectation ScriptedPrompts::take(Kind kind, const QString& text)
{
    // Logged before any check, so shown() lists unexpected prompts too.
    m_shown << QStringLiteral("%1: %2").arg(QLatin1String(kindName(kind)), text);
    if (m_queue.isEmpty()) {
        ADD_FAILURE() << "unexpected prompt " << kindName(kind) << ": " << text.toStdString();
        // Cancel and an empty file name look to the caller like a dismissed dialog.
        return {kind, {}, Cancel, {}};
    }
    Expectation e = m_queue.takeFirst();
    // A mismatch still uses up its expectation and returns its answer, which keeps later prompts
    // in step with the rest of the queue.
    if (e.kind != kind || (!e.textContains.isEmpty() && !text.contains(e.textContains))) {
        ADD_FAILURE() << "prompt " << kindName(kind) << " \"" << text.toStdString()
                      << "\" shown where " << kindName(e.kind) << " \"" << e.textContains.toStdString()
                      << "\" was expected";
    }
    return e;
}

void ScriptedPrompts::warning(const QString& text, QWidget*) { take(Warning, text); }
void ScriptedPrompts::information(const QString& text, QWidget*) { take(Information, text); }
Prompts::Answer ScriptedPrompts::question(const QString& text, QWidget*, Answer preselected)
{
    m_lastPreselected = preselected;
    m_lastCaption = QStringLiteral("Question");
    return take(Question, text).answer;
}
Prompts::Answer ScriptedPrompts::questionTitled(const QString& caption, const QString& text, QWidget* parent,
                                                Answer preselected)
{
    const Answer answer = question(text, parent, preselected);
    // Set after the call, because question() has just stored its default caption.
    m_lastCaption = caption;
    return answer;
}
Prompts::Answer ScriptedPrompts::questionCancel(const QString& text, QWidget*)
{
    return take(QuestionCancel, text).answer;
}
QString ScriptedPrompts::openFileName(const QString& caption, const QString& filter, const QString&, QWidget*)
{
    m_lastFilter = filter;
    // A file dialog has no message, so its caption is what gets matched and logged.
    return take(OpenFile, caption).fileName;
}
QString ScriptedPrompts::saveFileName(const QString& caption, const QString& filter, const QString&,
                                      const QString&, QWidget*)
{
    m_lastFilter = filter;
    return take(SaveFile, caption).fileName;
}
