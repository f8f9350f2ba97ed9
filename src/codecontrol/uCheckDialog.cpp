/*
 * Shapes one form from a definition row and turns its OK into a single request to
 * RunCheckOperation. The constructor builds the controls; one of the Init methods has to run next,
 * since it stores the connection, the user and the items that btnOkClick sends. Without items OK
 * only closes the dialog. The description passes two steps on its way into the request: a cut to
 * the length limit while it changes, and a single blank put in when the memo is left empty. A
 * PgError is shown as a warning and goes no further.
 */
#include "uCheckDialog.h"

#include "codecontrol/uDmSourceCode.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

} // namespace

TFcheckDialog::TFcheckDialog(const TCheckDialogDef& def, QWidget* parent)
    : TFpadrao(parent), m_def(def)
{
    setObjectName(QString::fromLatin1(def.objectName));
    setWindowTitle(QString::fromLatin1(def.caption));
    // CustomizeWindowHint switches off the default title bar hints, so the title, the system menu
    // and the close button are each asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(def.width, def.height);

    // Check-out and check-in write capitals; the undo dialogs do not.
    const bool undo = def.operation == TCheckOperation::UndoCheckOut;
    // For an undo only the first letter stays as written: "Object Type:" becomes "Object type:",
    // and "Description of the Change" becomes "Description of the change".
    const auto word = [undo](const char* capital) {
        const QString text = QString::fromLatin1(capital);
        return undo ? text.left(1) + text.mid(1).toLower() : text;
    };
    Label1 = label(this, "Label1", word("Object Type:"), false);
    Label2 = label(this, "Label2", word("Object Name:"), false);
    Label4 = label(this, "Label4", word("Current User:"), false);
    lblObjectType = label(this, "lblObjectType", QString(), true);
    lblObjectName = label(this, "lblObjectName", QString(), true);
    lblCurrentUser = label(this, "lblCurrentUser", QString(), true);
    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lblObjectType, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(lblObjectName, 1, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(lblCurrentUser, 2, 1);
    // For a check-out Label3 and lblCheckedDate stay null, so code that uses them must test the
    // pointer or the operation first.
    if (def.operation != TCheckOperation::CheckOut) {
        Label3 = label(this, "Label3", word("Checked Date:"), false);
        lblCheckedDate = label(this, "lblCheckedDate", QString(), true);
        grid->addWidget(Label3, 3, 0);
        grid->addWidget(lblCheckedDate, 3, 1);
    }
    grid->setColumnStretch(1, 1);

    GroupBox1 = new QGroupBox(word("Description of the Change"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mDescription = new QPlainTextEdit(GroupBox1);
    mDescription->setObjectName(QStringLiteral("mDescription"));
    mDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // QPlainTextEdit has no signal for losing the focus, so the dialog watches the memo's events
    // in eventFilter.
    mDescription->installEventFilter(this);
    connect(mDescription, &QPlainTextEdit::textChanged, this, &TFcheckDialog::limitDescription);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(mDescription);
    // A memo whose text will not be sent is locked. For a single object it still shows the open
    // description that InitSingle loads; for several objects there is no one text to show, so a
    // placeholder stands in.
    if (!writesDescription()) {
        mDescription->setEnabled(false);
        mDescription->setReadOnly(true);
        if (def.scope != TCheckDialogDef::Single) {
            QPalette palette = mDescription->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            mDescription->setPalette(palette);
            mDescription->setPlainText(QStringLiteral("<various values>"));
        }
    }
    // InitMultiple and InitAll never set the object name, so this placeholder stays. The type
    // placeholder is for All only, because InitMultiple writes the real type over it.
    if (def.scope != TCheckDialogDef::Single)
        lblObjectName->setText(QStringLiteral("<Multiple Objects>"));
    if (def.scope == TCheckDialogDef::All)
        lblObjectType->setText(QStringLiteral("<Multiple Types>"));
    // The pointer test keeps a check-out of several objects, which has no date label, out of this
    // block.
    if (lblCheckedDate && def.scope != TCheckDialogDef::Single) {
        lblCheckedDate->setText(QStringLiteral("<Various Values>"));
        // Only the undo of selected objects shows that it has no single date.
        const bool shown = def.operation == TCheckOperation::UndoCheckOut && def.scope == TCheckDialogDef::Multiple;
        lblCheckedDate->setVisible(shown);
        Label3->setVisible(shown);
    }

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TFcheckDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    // The memo is entered only by the user: a description never typed stays "".
    btnOk->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
}

// True for a check-out of either scope and for the check-in of a single object. An undo, or a
// check-in of several objects, shows the memo but sends an empty description with writeDescription
// false.
bool TFcheckDialog::writesDescription() const
{
    return m_def.operation == TCheckOperation::CheckOut
           || (m_def.operation == TCheckOperation::CheckIn && m_def.scope == TCheckDialogDef::Single);
}

// Cuts from the end of the text: with 350 characters after a paste the first 300 stay, even if the
// paste went into the middle.
void TFcheckDialog::limitDescription()
{
    if (mDescription->toPlainText().size() <= MaxDescription)
        return;
    // setPlainText would emit textChanged and enter this method again; the blocker keeps the cut
    // to one pass. The new text also sends the cursor to the start, so it is moved to the end for
    // further typing.
    const QSignalBlocker block(mDescription);
    mDescription->setPlainText(mDescription->toPlainText().left(MaxDescription));
    mDescription->moveCursor(QTextCursor::End);
}

// The event is only observed: the base class decides the result, so the memo still handles its own
// loss of focus.
bool TFcheckDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Left empty, the description is one blank: only a memo never entered stays "".
    if (watched == mDescription && event->type() == QEvent::FocusOut)
        leaveDescription();
    return TFpadrao::eventFilter(watched, event);
}

// Text of nothing but white space, such as three spaces or an empty line, becomes one blank. A
// read-only memo is skipped, so a loaded description is not replaced, and a memo that already
// holds one blank is not set again.
void TFcheckDialog::leaveDescription()
{
    if (!mDescription->isReadOnly() && mDescription->toPlainText().trimmed().isEmpty()
        && mDescription->toPlainText() != QLatin1String(" "))
        mDescription->setPlainText(QStringLiteral(" "));
}

// Keeps a pointer to the connection, which therefore has to live until OK is handled. The item is
// stored before anything is read, so OK still works on the object when reading its date or
// description failed.
void TFcheckDialog::InitSingle(const QString& objectType, const QString& objectName, const QString& user,
                               TdmSourceCode& connection)
{
    m_connection = &connection;
    m_user = user;
    m_items = {{objectType, objectName}};
    lblObjectType->setText(objectType);
    lblObjectName->setText(objectName);
    lblCurrentUser->setText(user);
    // Leaves before the date label is used, which is null for a check-out.
    if (m_def.operation == TCheckOperation::CheckOut)
        return;
    // zConSC may open the connection here and throw, so the call belongs inside the try.
    try {
        PgConnection& c = connection.zConSC();
        lblCheckedDate->setText(CheckedDateText(GetCheckedDate(c, connection.SchemaName(), m_items.first())));
        mDescription->setPlainText(GetOpenDescription(c, connection.SchemaName(), m_items.first(), user));
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
    }
}

// The list is emptied before the filter runs. If the filter throws, it stays empty and OK closes
// the dialog without changing an object.
void TFcheckDialog::InitMultiple(const QString& objectType, const QString& user, const QStringList& names,
                                 TdmSourceCode& connection)
{
    m_connection = &connection;
    m_user = user;
    lblObjectType->setText(objectType);
    lblCurrentUser->setText(user);
    m_items.clear();
    try {
        const QStringList kept = FilterByState(connection.zConSC(), connection.SchemaName(), m_def.operation,
                                               objectType, names, user);
        for (const QString& name : kept)
            m_items << TCheckItem{objectType, name};
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
    }
}

// Takes the pairs as given, without the state filter of InitMultiple. Pairing stops at the shorter
// list: three names with two types give two items.
void TFcheckDialog::InitAll(const QString& user, const QStringList& names, const QStringList& types,
                            TdmSourceCode& connection)
{
    m_connection = &connection;
    m_user = user;
    lblCurrentUser->setText(user);
    m_items.clear();
    for (int i = 0; i < names.size() && i < types.size(); ++i)
        m_items << TCheckItem{types[i], names[i]};
}

void TFcheckDialog::btnOkClick()
{
    // OK by the keyboard leaves the memo without a focus change.
    if (mDescription->hasFocus())
        leaveDescription();
    // Both conditions matter: m_connection is null until an Init method has run, and the filter
    // may have kept no name.
    if (m_connection && !m_items.isEmpty()) {
        TCheckRequest request;
        request.operation = m_def.operation;
        request.schema = m_connection->SchemaName();
        request.user = m_user;
        request.items = m_items;
        request.writeDescription = writesDescription();
        request.description = request.writeDescription ? mDescription->toPlainText() : QString();
        request.single = m_def.scope == TCheckDialogDef::Single;
        try {
            // A refusal comes back as text in the outcome, while a server failure arrives as a
            // PgError; the user hears of either before the dialog closes.
            const TCheckOutcome outcome = RunCheckOperation(m_connection->zConSC(), request);
            if (!outcome.refusal.isEmpty())
                prompts().information(outcome.refusal, this);
        } catch (const PgError& e) {
            prompts().warning(e.text(), this);
        }
    }
    // Reached after a refusal or an error too, so an accepted dialog tells its caller that OK was
    // pressed, not that the objects changed state. The caller has to read the state again.
    accept();
}
