#pragma once

#include "platform/ui/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers prompts from a queue. Each expectation names the kind of prompt and, optionally, a
// piece of its text; a prompt nobody expected fails the running test.
class ScriptedPrompts : public Prompts
{
public:
    enum Kind { Warning, Information, Question, QuestionCancel, OpenFile, SaveFile };

    struct Expectation
    {
        Kind kind;
        QString textContains;  // empty: any text
        Answer answer = Yes;
        QString fileName;      // for OpenFile and SaveFile
    };

    ScriptedPrompts();   // installs itself
    ~ScriptedPrompts() override; // puts the real dialogs back; fails if expectations remain

    ScriptedPrompts& expect(Kind kind, const QString& textContains = {}, Answer answer = Yes);
    ScriptedPrompts& expectFile(Kind kind, const QString& fileName);

    // Every prompt shown so far, as "Kind: text".
    QStringList shown() const { return m_shown; }
    int pending() const { return m_queue.size(); }
    // The filter of the last file dialog, in Qt's form.
    QString lastFileFilter() const { return m_lastFilter; }
    // The answer the last Yes/No question preselected (the one Enter gives).
    Answer lastPreselected() const { return m_lastPreselected; }
    // The caption of the last question ("Question" unless it named its own).
    QString lastCaption() const { return m_lastCaption; }
    void clearShown() { m_shown.clear(); }

    void warning(const QString& text, QWidget* parent) override;
    void information(const QString& text, QWidget* parent) override;
    Answer question(const QString& text, QWidget* parent, Answer preselected) override;
    Answer questionTitled(const QString& caption, const QString& text, QWidget* parent, Answer preselected) override;
    Answer questionCancel(const QString& text, QWidget* parent) override;
    QString openFileName(const QString& caption, const QString& filter, const QString& directory,
                         QWidget* parent) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& directory,
                         const QString& defaultSuffix, QWidget* parent) override;

private:
    Expectation take(Kind kind, const QString& text);
    QList<Expectation> m_queue;
    QStringList m_shown;
    QString m_lastFilter;
    Answer m_lastPreselected = Yes;
    QString m_lastCaption;
};
