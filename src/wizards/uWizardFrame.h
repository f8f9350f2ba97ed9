#pragma once

#include "WizardLog.h"
#include "WizardPrograms.h"
#include "platform/pg/PgConnection.h"

#include <QEvent>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The frame both wizard programs stand on: a picture on the left, one page per step, Back and
// Next, and page 1 where the user gives the server and the login. Step 2 of both wizards (connect
// to "postgres" and list the databases) lives here too.
class TFwizardFrame : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Backup, Restore };
    explicit TFwizardFrame(Kind kind, QWidget* parent = nullptr);
    ~TFwizardFrame() override;

    QLabel* imgWizard = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;

    QWidget* pPasso1 = nullptr;
    QLabel* lblWelcome = nullptr;
    QLabel* lblSelect = nullptr;
    QGroupBox* gbAuthentication = nullptr;
    QLineEdit* edtHost = nullptr;
    QLineEdit* edtUsername = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtPort = nullptr;
    QComboBox* cbCharset = nullptr;

    PgConnection pconexao;
    // Where the dump and restore programs are looked for.
    PgProgramFinder Programs;
    // The step the dispatcher runs: Back lowers it, Next raises it.
    int Step = 1;

    // The 40 encoding names of the charset lists.
    static const QStringList& EncodingNames();

    // A program is running: the window waits for it.
    bool IsRunning() const { return m_run.isRunning(); }

protected:
    // Creates the page pPasso<number>, placed where every page sits and hidden.
    QWidget* AddPage(int number);
    // Shows that page alone.
    void ShowPage(int number);
    // Runs the step whose number Step holds; a number without a step does nothing.
    virtual void RunStep(int step) = 0;

    // Page 1 in front, Back disabled, Next enabled.
    void FrameStep1();
    // Page 2 alone; connects to "postgres" with the page-1 login, in the client encoding of
    // cbCharset, and fills cbDatabase; on any failure (a charset the server refuses too) goes
    // back to step 1 and says "Authentication failed!". True when connected.
    bool FrameStep2(QComboBox* cbDatabase);
    // (Re)opens pconexao on database with the page-1 login; throws PgError. A port that is not
    // a number fails like a refused login.
    void Reconnect(const QString& database);
    PgConnectionParams LoginParams(const QString& database) const;

    // The event is of that focus type and the user caused it by moving between inputs: not the window
    // being activated again (after a dialog or another program) nor a popup opening.
    static bool IsFocusMove(QEvent* event, QEvent::Type type);

    // The close button of the program, at its place beside Back and Next.
    void SetCloseButton(QPushButton* button);

    // Runs a prepared program with its output in the memo and the log file; true when it
    // ended well. Problems before the start and the verdict's note are logged too; the verdict
    // (ok or not) is what the caller reports.
    RunVerdict RunTool(const PreparedRun& prepared, ToolKind kind, WizardLog& log);
    // The log memo of the last page, read-only, both scroll bars.
    QPlainTextEdit* AddLogMemo(QWidget* page, const QString& name);

    void closeEvent(QCloseEvent* event) override;

private:
    void btnBackClick();
    void btnNextClick();

    QList<QWidget*> m_pages;
    ToolRun m_run;
};
