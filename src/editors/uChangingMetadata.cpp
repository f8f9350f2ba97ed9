/*
 * Shows a list of statements as one editable script and runs it only when the user commits.
 * ShowChangingMetadata creates the dialog, hands it the opener's data, lets Init fill the memo and
 * then blocks in exec(). Commit sends the memo's text through ApplyScriptText, and the status that
 * comes back decides whether open windows are refreshed, a warning is shown and the dialog closes.
 * The caller learns the outcome from the dialog's result alone: every way out except a successful
 * commit rejects it.
 */
#include "uChangingMetadata.h"

#include "common/uRefreshEditors.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"
#include "sql/uApplyScript.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFchangingMetadata> FchangingMetadata;

namespace {

// Esc closes the dialog from any of its controls, as Rollback does.
class TEscCloses : public QObject
{
public:
    // The dialog is also the filter's parent, so m_dialog stays valid for as long as the filter
    // exists.
    explicit TEscCloses(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Esc together with a modifier is left to the watched control; returning true keeps
            // the plain key from reaching it.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                m_dialog->reject();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
};

} // namespace

TFchangingMetadata::TFchangingMetadata(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FchangingMetadata"));
    setWindowTitle(QStringLiteral("Changing Metadata"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(692, 475);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    meScript = new QsciScintilla(Panel1);
    meScript->setObjectName(QStringLiteral("meScript"));
    meScript->setMarginType(0, QsciScintilla::NumberMargin);
    meScript->setMarginWidth(0, QStringLiteral("00000"));
    sSynSql = new SqlHighlighter(this);
    sSynSql->setObjectName(QStringLiteral("sSynSql"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(meScript);

    lblAlone = new QLabel(QStringLiteral("This statement cannot run inside a transaction: it runs on its own "
                                         "and takes effect at once."),
                          this);
    lblAlone->setObjectName(QStringLiteral("lblAlone"));
    lblAlone->setWordWrap(true);
    lblAlone->hide();

    btnCopyClipboard = new QPushButton(QStringLiteral("C&opy Clipboard"), this);
    btnCopyClipboard->setObjectName(QStringLiteral("btnCopyClipboard"));
    btnCopyClipboard->setAutoDefault(false);
    btnCommit = new QPushButton(QStringLiteral("&Commit"), this);
    btnCommit->setObjectName(QStringLiteral("btnCommit"));
    btnCommit->setDefault(true);
    btnRollback = new QPushButton(QStringLiteral("&Rollback"), this);
    btnRollback->setObjectName(QStringLiteral("btnRollback"));
    btnRollback->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCopyClipboard);
    buttons->addStretch(1);
    buttons->addWidget(btnCommit);
    buttons->addWidget(btnRollback);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addWidget(lblAlone);
    layout->addLayout(buttons);

    // The memo takes the focus as the dialog opens, so that the user reads and edits the script
    // first; it would keep Esc for itself (it cancels a selection there): the dialog sees the key
    // first, as it sees it on the buttons.
    meScript->setFocus();
    auto* esc = new TEscCloses(this);
    meScript->installEventFilter(esc);
    meScript->viewport()->installEventFilter(esc);

    connect(btnCommit, &QPushButton::clicked, this, &TFchangingMetadata::btnCommitClick);
    connect(btnRollback, &QPushButton::clicked, this, &TFchangingMetadata::btnRollbackClick);
    connect(btnCopyClipboard, &QPushButton::clicked, this, &TFchangingMetadata::btnCopyClipboardClick);

    if (owner) {
        const QWidget* top = owner->window();
        // Centres the dialog on the owner's top-level window, using the size set by resize()
        // above. For a window at (100, 100) of 1000 x 800 the centres are (599, 499) and (345,
        // 237), so the dialog goes to (254, 262).
        move(top->geometry().center() - rect().center());
    }
}

TFchangingMetadata::~TFchangingMetadata()
{
    // The global is cleared only while it still points here, so a dialog opened later keeps its
    // own entry.
    if (FchangingMetadata == this)
        FchangingMetadata = nullptr;
}

// Statements and RunAlone must be set before this call, as the memo's text and the lblAlone notice
// are worked out from them here. Without a Statements list the memo stays empty.
void TFchangingMetadata::Init(PgConnection& connection)
{
    m_connection = &connection;
    ApplyEditorSettings(meScript, sSynSql, false);
    QString text;
    if (Statements)
        for (const QString& statement : *Statements)
            text += statement + QLatin1Char('\r');
    meScript->clear();
    meScript->setText(text);
    lblAlone->setVisible(PlanScript(text, connection.inTransaction(), RunAlone).alone);
}

void TFchangingMetadata::btnCommitClick()
{
    if (!m_connection)
        return;
    // What runs is the memo as it stands now, with the user's edits, and not the Statements list
    // it was filled from.
    const TApplyOutcome outcome = ApplyScriptText(*m_connection, meScript->text(), RunAlone, Check);
    switch (outcome.status) {
    case TApplyOutcome::Committed:
        m_committed = true;
        // The refresh runs before accept(), so an opener reached by it still has this dialog open
        // above it. An opener that wants to close in answer has to wait until exec() returns, as
        // TFcheckDomain::RefreshStep does.
        RefreshEditors(ChangeKind, Opener, m_connection);
        accept();
        return;
    case TApplyOutcome::Empty:
    case TApplyOutcome::Stale:
        // Nothing was applied: as Rollback.
        reject();
        return;
    case TApplyOutcome::Refused:
        // Nothing was sent either: the memo stays for the user to mend or roll back.
        prompts().warning(outcome.message(), this);
        return;
    case TApplyOutcome::Failed:
        // Unlike a refusal, a failure ends the dialog once the warning is read; the caller gets
        // false and the user has to start again from the opener.
        prompts().warning(outcome.message(), this);
        reject();
        return;
    }
}

void TFchangingMetadata::btnRollbackClick()
{
    reject();
}

void TFchangingMetadata::btnCopyClipboardClick()
{
    // Selecting everything shows the user what was copied; the text includes any edits made in the
    // memo.
    meScript->selectAll(true);
    QApplication::clipboard()->setText(meScript->text());
}

bool ShowChangingMetadata(QWidget* owner, TRefreshableWindow* opener, PgConnection& connection,
                          const QStringList& statements, int changeKind, bool runAlone, const TApplyCheck& check)
{
    if (statements.isEmpty())
        return false;
    QPointer<TFchangingMetadata> dialog = new TFchangingMetadata(owner);
    FchangingMetadata = dialog;
    // Only the address is shared, so the caller's list must stay alive while the dialog is open;
    // exec() blocks, which makes a local list or a member of the opener enough.
    dialog->Statements = &statements;
    dialog->Opener = opener;
    dialog->RunAlone = runAlone;
    dialog->Check = check;
    dialog->Init(connection);
    // This may follow Init because it is first read after a commit, inside exec(). Once exec() has
    // returned, WA_DeleteOnClose has destroyed the dialog, so the answer comes from its return
    // value and not from committed().
    dialog->ChangeKind = changeKind;
    // Only a commit accepts the dialog (which frees itself when exec returns).
    return dialog->exec() == QDialog::Accepted;
}
