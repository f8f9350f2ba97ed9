#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box and file dialog of the programs goes through here, so that tests can
// answer them from a script. Captions are fixed: "Warning", "Question", "Information", but for
// the few prompts that name their own.
class Prompts
{
public:
    enum Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    virtual void warning(const QString& text, QWidget* parent = nullptr) = 0;
    virtual void information(const QString& text, QWidget* parent = nullptr) = 0;
    // An information box under a caption of its own ("Record Count"); a scripted service sees
    // it as an information.
    virtual void informationTitled(const QString& caption, const QString& text, QWidget* parent = nullptr)
    {
        Q_UNUSED(caption);
        information(text, parent);
    }
    // Yes or No; preselected is the button Enter presses (No for questions that destroy).
    virtual Answer question(const QString& text, QWidget* parent = nullptr, Answer preselected = Yes) = 0;
    // A question under a caption of its own ("Warning" before a removal); a scripted service
    // sees it as a question.
    virtual Answer questionTitled(const QString& caption, const QString& text, QWidget* parent = nullptr,
                                  Answer preselected = Yes)
    {
        Q_UNUSED(caption);
        return question(text, parent, preselected);
    }
    // Yes, No or Cancel.
    virtual Answer questionCancel(const QString& text, QWidget* parent = nullptr) = 0;
    // An empty string when the user cancels. filter is in Qt's form ("SQL Files (*.sql)").
    virtual QString openFileName(const QString& caption, const QString& filter,
                                 const QString& directory = {}, QWidget* parent = nullptr) = 0;
    virtual QString saveFileName(const QString& caption, const QString& filter,
                                 const QString& directory = {}, const QString& defaultSuffix = {},
                                 QWidget* parent = nullptr) = 0;

    // The service in use; the real dialogs unless a test installed its own.
    static Prompts& instance();
    // Installs another service (not owned); nullptr puts the real dialogs back.
    static void install(Prompts* prompts);

    // "SQL Files|*.sql|Text Files|*.txt" -> "SQL Files (*.sql);;Text Files (*.txt)".
    static QString qtFilter(const QString& pipeFilter);
};

// Shorthand used by the windows.
inline Prompts& prompts() { return Prompts::instance(); }
