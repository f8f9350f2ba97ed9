#pragma once

// "SQL monitor": a child window of the main window that, while started, logs every statement
// and event of every connection of the program into its memo, one line each, and appends them
// to a log file while "Auto save" is on. It has a highlighter of its own, styled as the SQL
// editors are, and lives on when the workspace that opened it closes.

#include "common/uPadrao.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QsciScintilla;
class SqlHighlighter;
class TSqlMonitor;

class TFSQLmonitor : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFSQLmonitor(QWidget* parent = nullptr);
    ~TFSQLmonitor() override;

    // The monitor, brought to the front when one is open; else a new one, initialised and shown
    // as a child window of the main window.
    static TFSQLmonitor* Open();

    QFrame* pTop;
    QCheckBox* cbxAutoSave;
    QLabel* Label1;
    QLineEdit* edtFilename;
    QAction* edtFilenameBrowse; // the edit's save-dialog button
    QLabel* Label2;
    QSpinBox* edtMaxTrace;
    QPushButton* btnStartStop;
    QsciScintilla* sLog;
    SqlHighlighter* sSyn;
    QFrame* pBotton;
    QPushButton* btnClear;
    QPushButton* btnClose;
    std::unique_ptr<TSqlMonitor> sqlMonitor;

    bool Running = false;

    // Styles the memo as the SQL editors (with the monitor's own highlighter).
    void Init();
    void btnStartStopClick();
    void btnClearClick();
    void btnCloseClick();
    void sqlMonitorLogTrace(const QString& line);

protected:
    void FormClose() override;

private:
    void browseFilename();
};

extern QPointer<TFSQLmonitor> FSQLmonitor;
