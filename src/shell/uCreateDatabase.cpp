/*
 * Collects the server details and options for a new database, checks them, creates the database
 * and, if asked, registers it as a connection. Leaving the password field triggers FillLists,
 * which replaces the built-in choices with those of the typed server. The create button goes
 * through CreateDatabase, which checks the input, to create, which does the work. Both paths use
 * the shared dmConexao and disconnect it again, on success and on failure.
 */
#include "uCreateDatabase.h"

#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "shell/uDmconexao.h"
#include "shell/uKorvalde.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Becomes null by itself when the dialog is destroyed, so it can be tested before use.
QPointer<TFcreateDatabase> FcreateDatabase;

const QStringList& DatabaseEncodingNames()
{
    static const QStringList names = QStringLiteral(
        "BIG5 EUC_CN EUC_JIS_2004 EUC_JP EUC_KR EUC_TW GB18030 GBK ISO-8859-5 ISO-8859-6 "
        "ISO-8859-7 ISO-8859-8 JOHAB KOI8 LATIN1 LATIN10 LATIN2 LATIN3 LATIN4 LATIN5 LATIN6 "
        "LATIN7 LATIN8 LATIN9 MULE_INTERNAL SHIFT_JIS_2004 SJIS SQL_ASCII TCVN UHC UTF8 WIN1250 "
        "WIN1251 WIN1252 WIN1253 WIN1256 WIN866 WIN874")
        .split(QLatin1Char(' '));
    return names;
}

namespace {

// A combo box that was empty selects its first item when items are added. Index -1 undoes that, so
// nothing counts as chosen until the user picks it.
QComboBox* sortedCombo(const char* name, const QStringList& items)
{
    QComboBox* c = NamedCombo(name, true);
    QStringList sorted = items;
    sorted.sort();
    c->addItems(sorted);
    c->setCurrentIndex(-1);
    return c;
}

// Replaces the items and leaves nothing selected, so a choice made before the lists were read from
// the server has to be made again.
void refill(QComboBox* combo, QStringList items)
{
    items.sort();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

} // namespace

TFcreateDatabase::TFcreateDatabase(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FcreateDatabase"));
    setWindowTitle(QStringLiteral("Create database"));
    resize(501, 215);

    // PostgreSQL names hold up to 63 bytes; longer limits than the server's would only fail there.
    edtName = NamedEdit("edtName", 64);
    edtHostName = NamedEdit("edtHostName", 64, QStringLiteral("localhost"));
    edtPort = NamedNumberEdit("edtPort", 12, QStringLiteral("5432"));
    edtUsername = NamedEdit("edtUsername", 32, QStringLiteral("postgres"));
    edtPassword = NamedEdit("edtPassword", 32);
    edtPassword->setEchoMode(QLineEdit::Password);
    cbTemplate = sortedCombo("cbTemplate", {QStringLiteral("postgres")});
    cbEncoding = sortedCombo("cbEncoding", DatabaseEncodingNames());
    cbOwner = sortedCombo("cbOwner", {QStringLiteral("postgres")});
    cbDefaultTablespace = sortedCombo("cbDefaultTablespace", {QStringLiteral("pg_default"), QStringLiteral("pg_global")});
    edtConnectionLimit = NamedNumberEdit("edtConnectionLimit", 0, QStringLiteral("0"));
    cbRegisterAfterCreate = NamedCheckBox("cbRegisterAfterCreate", QStringLiteral("Register after create"));
    btnCreate = NamedButton("btnCreate", QStringLiteral("&Create database"));
    btnClose = NamedButton("btnClose", QStringLiteral("C&lose"));

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Name:"), edtName);
    left->addRow(QStringLiteral("Hostname:"), edtHostName);
    left->addRow(QStringLiteral("Port:"), edtPort);
    left->addRow(QStringLiteral("Username:"), edtUsername);
    left->addRow(QStringLiteral("Password:"), edtPassword);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Template:"), cbTemplate);
    right->addRow(QStringLiteral("Encoding:"), cbEncoding);
    right->addRow(QStringLiteral("Owner:"), cbOwner);
    right->addRow(QStringLiteral("Default tablespace:"), cbDefaultTablespace);
    right->addRow(QStringLiteral("Connection limit:"), edtConnectionLimit);
    right->addRow(cbRegisterAfterCreate);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);

    // editingFinished comes on Return as well as on loss of focus, so the lists can be read more
    // than once.
    connect(edtPassword, &QLineEdit::editingFinished, this, &TFcreateDatabase::FillLists);
    connect(btnCreate, &QPushButton::clicked, this, &TFcreateDatabase::CreateDatabase);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFcreateDatabase* TFcreateDatabase::Open()
{
    auto* dialog = new TFcreateDatabase(Fkorvalde);
    FcreateDatabase = dialog;
    CentreOnMainWindow(dialog);
    dialog->show();
    return dialog;
}

// Returns an item when the shown text still equals the item at the current index, otherwise an
// empty string. With "UTF8" picked and then edited to "UTF", the index may still point at "UTF8"
// but the texts differ, so the result is empty. Free text therefore does not reach the statement
// through these boxes.
QString TFcreateDatabase::chosen(const QComboBox* combo)
{
    const int i = combo->currentIndex();
    if (i < 0 || combo->itemText(i) != combo->currentText())
        return QString();
    return combo->itemText(i).trimmed();
}

// An option left unchosen arrives as an empty string, and the connection limit is passed on as
// text, not as a number.
TNewDatabase TFcreateDatabase::inputs() const
{
    TNewDatabase d;
    d.name = edtName->text().trimmed();
    d.owner = chosen(cbOwner);
    d.encoding = chosen(cbEncoding);
    d.tablespace = chosen(cbDefaultTablespace);
    d.templateName = chosen(cbTemplate);
    d.connectionLimit = edtConnectionLimit->text().trimmed();
    return d;
}

// Returns without a message while the details are incomplete, since the user may still be typing.
// The password is trimmed just for this emptiness test; the connection gets it as typed, because
// blanks can belong to it.
void TFcreateDatabase::FillLists()
{
    const QString host = edtHostName->text().trimmed();
    const QString user = edtUsername->text().trimmed();
    const QString password = edtPassword->text().trimmed();
    const int port = DecimalOrZero(edtPort->text());
    if (m_filling || !dmConexao || host.isEmpty() || user.isEmpty() || password.isEmpty() || port <= 0)
        return;
    // The warning below takes the focus from the password, which must not fill again.
    m_filling = true;
    try {
        dmConexao->ConnectServer(host, user, port, edtPassword->text());
        // The three lists are read before a box is touched, so a failure halfway leaves the
        // earlier choices in place.
        const QStringList databases = dmConexao->ListDatabases();
        const QStringList users = dmConexao->ListUsers();
        const QStringList tablespaces = dmConexao->ListTablespaces();
        dmConexao->Disconnect();
        refill(cbTemplate, TemplateChoices(databases));
        refill(cbOwner, OwnerChoices(users));
        refill(cbDefaultTablespace, TablespaceChoices(tablespaces));
    } catch (const PgError& e) {
        dmConexao->Disconnect();
        prompts().warning(e.text(), this);
    }
    // Reached after success and after a PgError alike, so that a corrected password can fill the
    // lists again.
    m_filling = false;
}

void TFcreateDatabase::CreateDatabase()
{
    const QString message = CreateDatabaseInputMessage(edtName->text(), edtHostName->text(),
                                                       edtUsername->text(), edtPassword->text());
    if (!message.isEmpty()) {
        prompts().warning(message, this);
        return;
    }
    create();
}

// Asks the server whether the name is taken, then runs the statement, then registers the
// connection. A PgError from the check or the statement ends it with the server's text and leaves
// the dialog open, with the input kept for another try.
void TFcreateDatabase::create()
{
    if (!dmConexao)
        return;
    const QString host = edtHostName->text().trimmed();
    const QString user = edtUsername->text().trimmed();
    const QString password = edtPassword->text();
    const int port = DecimalOrZero(edtPort->text());
    // Read before the first call to the server, so the check, the statement and the registration
    // work from the same values.
    const TNewDatabase database = inputs();
    try {
        // Asked of the typed server, whatever server the shared connection reached last.
        dmConexao->ConnectServer(host, user, port, password);
        const bool exists = dmConexao->DatabaseExists(database.name);
        // Disconnected before the message, so that no connection is held while the user reads it.
        dmConexao->Disconnect();
        if (exists) {
            prompts().warning(QStringLiteral("Database ") + database.name + QStringLiteral(" already exists!"), this);
            return;
        }
        // The check above is a courtesy: a database of the same name created in between is still
        // refused by the server. The statement gets the server details again because the shared
        // connection was just closed.
        dmConexao->ExecuteStatement(BuildCreateDatabaseStatement(database), host, port, password, user);
    } catch (const PgError& e) {
        dmConexao->Disconnect();
        prompts().warning(e.text(), this);
        return;
    }
    prompts().information(QStringLiteral("Database created successfully!"), this);

    // Reached after the statement has succeeded, so a failed creation leaves no entry behind.
    if (cbRegisterAfterCreate->isChecked()) {
        TRecentConnection r;
        r.hostname = host;
        r.port = port;
        r.username = user;
        // A password is kept only while the user lets the program keep passwords.
        r.password = dmConexao->SavePasswords() ? password : QString();
        r.catalog = QStringLiteral("public");
        r.database = database.name;
        r.database_alias = database.name;
        r.client_encoding = cbEncoding->currentText();
        r.font_charset = QStringLiteral("ANSI_CHARSET");
        r.auto_connect = false;
        dmConexao->RegisterConnection(r);
        // Loaded again after registering, so that the list includes the new entry.
        dmConexao->LoadRecentConnections();
    }
    close();
}

// The base class finishes first; then the main window comes to the front, if there is one.
void TFcreateDatabase::FormClose()
{
    TFpadrao::FormClose();
    if (Fkorvalde)
        Fkorvalde->raise();
}
