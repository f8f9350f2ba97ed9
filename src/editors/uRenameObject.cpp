/*
 * Runs one rename dialog for many object kinds, with the differences between kinds held in a table
 * of texts and names. At start-up the table becomes the definitions that are registered for the
 * rename role, and each dialog is built from one of them. Compile checks the new name, builds the
 * statements from what the server holds, and passes them to the shared apply step. Only after a
 * commit does the dialog take over the new name, so it can stay open and rename again.
 */
#include "uRenameObject.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "sql/uRenameObject.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

struct Row
{
    TBrowserKind kind;
    const char* cls;
    const char* caption;
    const char* label;
    const char* input;
    const char* word; // "Enter the new name of the <word>!"
};

// One row per kind that can be renamed here; a new row is enough to register another dialog,
// provided the script builder handles that kind.
const Row kRows[] = {
    {bkUser, "TFrenameUser", "Rename User", "User:", "edtUserName", "user"},
    {bkRole, "TFrenameRole", "Rename Role", "Role:", "edtRoleName", "role"},
    {bkTable, "TFrenameTable", "Rename Table", "Table:", "edtTableName", "table"},
    {bkCheck, "TFrenameCheck", "Rename Check", "Check:", "edtCheckName", "check"},
    {bkIndex, "TFrenameIndex", "Rename Index", "Index:", "edtIndexName", "index"},
    {bkPrimaryKey, "TFrenamePK", "Rename Primary Key", "Primary Key:", "edtPKName", "primary key"},
    {bkSchema, "TFrenameSchema", "Rename Schema", "Schema:", "edtSchemaName", "schema"},
    {bkLanguage, "TFrenameLanguage", "Rename Language", "Language:", "edtLanguageName", "language"},
    {bkTgFunction, "TFrenameTriggerFunc", "Rename Trigger Function", "Trigger Fun.:", "edtTriggerFuncName",
     "trigger function"},
    {bkFunction, "TFrenameFunction", "Rename Function", "Function:", "edtFunctionName", "function"},
    {bkTrigger, "TFrenameTrigger", "Rename Trigger", "Trigger:", "edtTriggerName", "trigger"},
    {bkView, "TFrenameView", "Rename View", "View:", "edtViewName", "view"},
};

// Built on the first call, so the registration below can use it during static initialization, and
// kept for the whole run since callers receive a reference.
const QList<TRenameDialogDef>& defs()
{
    static const QList<TRenameDialogDef> d = [] {
        QList<TRenameDialogDef> list;
        for (const Row& r : kRows)
            list << TRenameDialogDef{r.kind,
                                     QString::fromLatin1(r.cls),
                                     QString::fromLatin1(r.caption),
                                     QString::fromLatin1(r.label),
                                     QString::fromLatin1(r.input),
                                     QStringLiteral("Enter the new name of the %1!").arg(QString::fromLatin1(r.word)),
                                     r.kind == bkTable};
        return list;
    }();
    return d;
}

// The value itself is not needed: initializing it is what performs the registration before the
// program starts its work.
const bool registered = RegisterDialogs<TFrenameObject>(defs(), TWindowRole::Rename);

} // namespace

const TRenameDialogDef* RenameDialogDef(TBrowserKind kind)
{
    return DialogDefOf(defs(), kind);
}

TFrenameObject::TFrenameObject(const TRenameDialogDef& def) : TFobjectDialog(def.kind, def.windowClass), m_def(def)
{
    setWindowTitle(def.caption);
    // The customize hint switches off the default decorations, leaving the title, system menu and
    // close button, without minimize or maximize.
    if (def.plainForm)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
    resize(380, 130);

    edtName = new QLineEdit(this);
    edtName->setObjectName(def.nameInput);
    edtName->setReadOnly(true);
    edtName->setEnabled(false);
    // Paints the field in the button colour so that the current name reads as part of the form and
    // not as an input.
    QPalette face = edtName->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    edtName->setPalette(face);
    edtRenameTo = new QLineEdit(this);
    edtRenameTo->setObjectName(QStringLiteral("edtRenameTo"));
    // This limits characters, while the server's limit is in bytes, so Compile must still check
    // the length: 40 two-byte letters fit here but take 80 bytes.
    edtRenameTo->setMaxLength(64);
    btnCompile = new QPushButton(QStringLiteral("&Compile"), this);
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnClose = new QPushButton(QStringLiteral("C&lose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter renames, as Enter confirms the other dialogs; no other button takes it over when
    // it has the focus.
    btnCompile->setAutoDefault(false);
    btnCompile->setDefault(true);
    btnClose->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(def.label, this), 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rename to:"), this), 1, 0);
    grid->addWidget(edtRenameTo, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCompile);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFrenameObject::~TFrenameObject() = default;

bool TFrenameObject::InitDialog()
{
    // Both fields start with the current name. The new one is fully selected, so typing replaces
    // it, while a small correction needs no retyping.
    edtName->setText(Target.name);
    edtRenameTo->setText(Target.name);
    edtRenameTo->setFocus();
    edtRenameTo->selectAll();
    return true;
}

void TFrenameObject::Place()
{
    if (!m_def.plainForm)
        return TFobjectDialog::Place();
    // Subtracting the window's own centre turns the screen's centre into a top-left corner: a 380
    // by 130 window on a 1920 by 1040 area at the origin goes to 770, 455. Without a screen the
    // window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// True only after a commit. Every earlier exit leaves Target and the shown name untouched, so the
// user can correct the input and compile again.
bool TFrenameObject::btnCompileClick()
{
    const QString name = edtRenameTo->text();
    // Trimming serves only to detect a blank name; spaces around a real name are kept. The
    // comparison is exact, so changing orders to Orders counts as a rename.
    if (name.trimmed().isEmpty() || name == Target.name) {
        prompts().warning(m_def.emptyMessage, this);
        return false;
    }
    // The server would cut the name, and the control rows would keep the uncut one.
    if (NameTooLong(name)) {
        prompts().warning(NameTooLongMessage(), this);
        return false;
    }
    PgConnection* connection = Connection();
    if (!connection)
        return false;
    // Emptied first so that a failed build cannot leave the statements of an earlier attempt
    // behind.
    Statements.clear();
    try {
        Statements = BuildRenameScript(LoadRenameSource(*connection, m_def.kind, Target, name), name);
    } catch (const TObjectNotFound&) {
        prompts().warning(TObjectNotFound::message(), this);
        return false;
    } catch (const TCompileRefusal& e) {
        prompts().warning(e.message(), this);
        return false;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return false;
    }
    const bool roleKind = m_def.kind == bkRole || m_def.kind == bkUser;
    // Discards notices left from earlier work on this connection, so that those taken after the
    // commit belong to this rename.
    if (roleKind)
        connection->takeNotices();
    const bool committed = ApplyScript();
    if (!committed)
        return false;
    // A renamed role loses its MD5 password: the server says so, and the user must hear it.
    if (roleKind)
        if (const QStringList notices = connection->takeNotices(); !notices.isEmpty())
            prompts().information(notices.join(QLatin1Char('\n')), this);
    // The language dialog stays open: it goes on with the object under its new name.
    Target.name = name;
    // From here the new name is the current one. The input still holds it too, so pressing Compile
    // again is refused until the text changes.
    edtName->setText(name);
    return true;
}

void TFrenameObject::keyPressEvent(QKeyEvent* event)
{
    // Only the plain form closes on Esc here; for the other kinds the key goes on to the base
    // class.
    if (m_def.plainForm && event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    TFpadrao::keyPressEvent(event);
}
