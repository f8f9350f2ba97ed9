#pragma once

// "Changing Metadata": the one place where the workbench changes the structure of a database.
// Editors, rename and duplicate dialogs and the workspace's object statements hand it their
// statement list; it shows the script in an editable memo, Commit applies the memo's text as
// one transaction (uApplyScript) and refreshes the open windows of the object's kind
// (uRefreshEditors); Rollback closes without running anything.

#include "sql/uApplyScript.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class PgConnection;
class QLabel;
class QPushButton;
class QWidget;
class QsciScintilla;
class SqlHighlighter;
class TRefreshableWindow;

class TFchangingMetadata : public QDialog
{
    Q_OBJECT
public:
    explicit TFchangingMetadata(QWidget* owner = nullptr);
    ~TFchangingMetadata() override;

    QPushButton* btnCopyClipboard = nullptr;
    QPushButton* btnCommit = nullptr;
    QPushButton* btnRollback = nullptr;
    QWidget* Panel1 = nullptr;
    QsciScintilla* meScript = nullptr;
    SqlHighlighter* sSynSql = nullptr;
    // Shown when the one statement runs on its own, outside a transaction.
    QLabel* lblAlone = nullptr;

    // The opener's list: read when the memo is filled, never copied into the opener or changed.
    const QStringList* Statements = nullptr;
    // The object-kind code: which windows are refreshed after a commit.
    int ChangeKind = 0;
    // The window whose script this is (nullptr for the workspace's own statements): the
    // after-commit step reaches it.
    TRefreshableWindow* Opener = nullptr;
    // The opener knows that its one statement cannot run inside a transaction block.
    bool RunAlone = false;
    // The opener's check that its object is still as it read it, run inside Commit's
    // transaction before the script; when it fails nothing runs and the dialog closes, leaving
    // the opener to tell the user.
    TApplyCheck Check;

    // Binds the dialog to the connection, styles the memo and fills it with Statements, each
    // followed by a carriage return.
    void Init(PgConnection& connection);

    void btnCommitClick();
    void btnRollbackClick();
    void btnCopyClipboardClick();

    // Set by Commit: the script was applied and committed.
    bool committed() const { return m_committed; }

private:
    PgConnection* m_connection = nullptr;
    bool m_committed = false;
};

// The dialog open now; cleared when it closes.
extern QPointer<TFchangingMetadata> FchangingMetadata;

// The hand-over every opener uses: creates the dialog (owned by owner), shares the statement
// list, sets the code and the opener, shows it modally. True when the script was committed.
// An empty list opens no dialog and returns false.
bool ShowChangingMetadata(QWidget* owner, TRefreshableWindow* opener, PgConnection& connection,
                          const QStringList& statements, int changeKind, bool runAlone = false,
                          const TApplyCheck& check = {});
