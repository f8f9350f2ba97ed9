/*
 * Runs the connect dialog and turns a connection record into an open workspace window. Choosing a
 * row of the recent list copies that record into the input fields, and from then on testing,
 * saving and opening read the fields, not the row. Connecting tests first, then saves the record,
 * then opens the workspace, and closes the dialog if that worked. The recent list lives in
 * dmConexao and outlives the dialog, so bindList ties the two together before the dialog shows and
 * FormClose unties them. Start-up can skip the test and open the records marked for auto-connect
 * directly.
 */
#include "uNewConnection.h"

#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "shell/uDmconexao.h"
#include "shell/uEnterPassword.h"
#include "shell/uKorvalde.h"
#include "common/uParametros.h"
#include "workspace/uNewSchema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

// Turns null by itself when the dialog is destroyed; FormClose clears it earlier, as soon as the
// dialog closes.
QPointer<TFnewConnection> FnewConnection;

const QStringList& ClientEncodingNames()
{
    // Adjacent literals join into one string, so the space ending each line keeps two names apart:
    // without it LATIN5 and LATIN6 would become one entry. The list is split on the first call and
    // shared afterwards.
    static const QStringList names = QStringLiteral(
        "BIG5 EUC_CN EUC_JIS_2004 EUC_JP EUC_KR EUC_TW GB18030 GBK ISO_8859_5 ISO_8859_6 "
        "ISO_8859_7 ISO_8859_8 JOHAB KOI8R KOI8U LATIN1 LATIN10 LATIN2 LATIN3 LATIN4 LATIN5 "
        "LATIN6 LATIN7 LATIN8 LATIN9 MULE_INTERNAL SHIFT_JIS_2004 SJIS SQL_ASCII UHC UTF8 "
        "WIN1250 WIN1251 WIN1252 WIN1253 WIN1254 WIN1255 WIN1256 WIN1257 WIN1258 WIN866 WIN874")
        .split(QLatin1Char(' '));
    return names;
}

const QStringList& FontCharsetNames()
{
    static const QStringList names = QStringLiteral(
        "DEFAULT_CHARSET ANSI_CHARSET SYMBOL_CHARSET MAC_CHARSET SHIFTJIS_CHARSET HANGEUL_CHARSET "
        "JOHAB_CHARSET GB2312_CHARSET CHINESEBIG5_CHARSET GREEK_CHARSET TURKISH_CHARSET "
        "VIETNAMESE_CHARSET HEBREW_CHARSET ARABIC_CHARSET BALTIC_CHARSET RUSSIAN_CHARSET "
        "THAI_CHARSET EASTEUROPE_CHARSET OEM_CHARSET")
        .split(QLatin1Char(' '));
    return names;
}

// Returns the new window, or null after the failure message has been shown, so callers need no
// message of their own. The record is used as given, with no check for blank fields.
TFnewSchema* OpenWorkspace(const TRecentConnection& c)
{
    auto* w = new TFnewSchema;
    FnewSchema = w;
    w->setObjectName(QStringLiteral("NewSchema%1").arg(SchemaWindowCount));
    // For database sales on host db1, port 5432 and schema public the title reads "sales on
    // db1:5432@public".
    w->setWindowTitle(c.database.trimmed() + QStringLiteral(" on ") + c.hostname.trimmed()
                      + QLatin1Char(':') + QString::number(c.port) + QLatin1Char('@')
                      + c.catalog.trimmed());
    w->SchemaName = c.catalog;
    // The connection comes first because the steps after it build on a live session. A PgError
    // from any of them lands in the same handler, whether or not the window was registered yet.
    try {
        w->Connect(c.catalog, c.database, c.hostname, c.password, c.username, c.client_encoding,
                   c.font_charset, c.port);
        w->DatabaseName = c.database;
        w->AddConnectionButton(c.catalog, c.database);
        w->AddSqlTab();
        w->ApplyTabOrder();
        w->SetSearchPath(c.catalog);
    } catch (const PgError& e) {
        // The registration must go while the window still exists, since the entry refers to it;
        // the session is closed next and the window deleted last.
        if (Fkorvalde)
            Fkorvalde->DropLastOpenConnection(w);
        w->zconexao().close();
        delete w;
        prompts().warning(QStringLiteral("Failed to connect to the database! ") + e.text());
        return nullptr;
    }
    // The window is added before the commands are updated, so that they are set with it in place.
    // Without a main window the workspace stands as a window of its own.
    if (Fkorvalde) {
        Fkorvalde->addWorkspace(w);
        Fkorvalde->EnableConnectionActions();
    } else {
        w->show();
    }
    return w;
}

// ---------------------------------------------------------------------------------------------

TFnewConnection::TFnewConnection(QWidget* parent)
    : TFpadrao(parent)
{
    // A dialog built directly takes the global pointer only when it is free, while Open overwrites
    // it in every case.
    if (!FnewConnection)
        FnewConnection = this;
    setObjectName(QStringLiteral("FnewConnection"));
    setWindowTitle(QStringLiteral("New connection"));
    buildForm();
    resize(780, 302);
    // Needs the size set just before. At 780 x 302 the dialog's own centre is (389, 150), so a
    // screen area centred on (959, 519) puts its corner at (570, 369).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFnewConnection::~TFnewConnection() = default;

// Returns as soon as the dialog is shown, without waiting for the user, so the caller can go on
// working with it. The main window, when there is one, is its parent and frees it at the latest.
TFnewConnection* TFnewConnection::Open()
{
    auto* dialog = new TFnewConnection(Fkorvalde);
    FnewConnection = dialog;
    dialog->bindList();
    dialog->show();
    return dialog;
}

void TFnewConnection::buildForm()
{
    // The fields are created without a parent; they become children of the dialog, and are freed
    // with it, once the layout at the end of buildForm takes them in.
    const auto edit = [](const char* name, int maxLength) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    // PostgreSQL names hold up to 63 bytes and host names up to 255 characters: shorter
    // limits would make some servers unreachable from here.
    edtHostname = edit("edtHostname", 255);
    edtPort = edit("edtPort", 10);
    edtPort->setAlignment(Qt::AlignRight);
    edtPort->setText(QStringLiteral("0"));
    // The pattern accepts an empty field too, which lets editingFinished fire for it; the handler
    // then puts the 0 back.
    edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPort));
    connect(edtPort, &QLineEdit::editingFinished, this, [this] {
        if (edtPort->text().trimmed().isEmpty())
            edtPort->setText(QStringLiteral("0"));
    });
    edtUsername = edit("edtUsername", 63);
    edtPassword = edit("edtPassword", 128);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtDatabase = edit("edtDatabase", 63);
    edtDatabaseAlias = edit("edtDatabaseAlias", 50);
    edtCatalog = edit("edtCatalog", 63);

    cbClientEncoding = new QComboBox;
    cbClientEncoding->setObjectName(QStringLiteral("cbClientEncoding"));
    cbClientEncoding->setEditable(true);
    cbClientEncoding->addItems(ClientEncodingNames());
    // Adding items to an empty combo box selects the first one, so without this reset BIG5 would
    // look like the user's choice. The same holds for the charset box below.
    cbClientEncoding->setCurrentText(QString());
    cbFontCharset = new QComboBox;
    cbFontCharset->setObjectName(QStringLiteral("cbFontCharset"));
    cbFontCharset->setEditable(true);
    cbFontCharset->addItems(FontCharsetNames());
    cbFontCharset->setCurrentText(QString());

    cbxSavePassword = new QCheckBox(QStringLiteral("Save passwords"));
    cbxSavePassword->setObjectName(QStringLiteral("cbxSavePassword"));
    cbxAutoConnect = new QCheckBox(QStringLiteral("Auto connect"));
    cbxAutoConnect->setObjectName(QStringLiteral("cbxAutoConnect"));

    const auto button = [](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps a button from becoming the default one just by taking the focus, so that Enter
        // stays with btnConnect.
        b->setAutoDefault(false);
        return b;
    };
    btnTestConnection = button("btnTestConnection", QStringLiteral("&Test"));
    btnConnect = button("btnConnect", QStringLiteral("C&onnect"));
    btnConnect->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"));
    btnRemove = button("btnRemove", QStringLiteral("&Remove"));

    dbRecent = new QTableView;
    dbRecent->setObjectName(QStringLiteral("dbRecent"));
    dbRecent->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbRecent->setSelectionMode(QAbstractItemView::SingleSelection);
    dbRecent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbRecent->verticalHeader()->setVisible(false);
    dbRecent->horizontalHeader()->setStretchLastSection(true);

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Hostname:"), edtHostname);
    left->addRow(QStringLiteral("Port:"), edtPort);
    left->addRow(QStringLiteral("Username:"), edtUsername);
    left->addRow(QStringLiteral("Password:"), edtPassword);
    left->addRow(QStringLiteral("Database:"), edtDatabase);
    left->addRow(QStringLiteral("Database Alias:"), edtDatabaseAlias);
    left->addRow(QStringLiteral("Schema:"), edtCatalog);
    left->addRow(QStringLiteral("Client Encoding:"), cbClientEncoding);
    left->addRow(QStringLiteral("Font Charset:"), cbFontCharset);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbxSavePassword);
    boxes->addWidget(cbxAutoConnect);
    left->addRow(boxes);

    auto* top = new QHBoxLayout;
    top->addLayout(left, 0);
    top->addWidget(dbRecent, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRemove);
    buttons->addStretch();
    buttons->addWidget(btnTestConnection);
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnCancel);

    // Installing this layout on the dialog also makes the widgets of the nested layouts its
    // children.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(btnConnect, &QPushButton::clicked, this, &TFnewConnection::Connect);
    connect(btnTestConnection, &QPushButton::clicked, this, &TFnewConnection::Test);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnRemove, &QPushButton::clicked, this, &TFnewConnection::Remove);
    // Both boxes use clicked, not toggled: it fires for the user's clicks but not for setChecked,
    // so showing a record or the stored setting does not write it back to dmConexao.
    connect(cbxSavePassword, &QCheckBox::clicked, this, [](bool on) {
        if (dmConexao)
            dmConexao->SetSavePasswords(on);
    });
    // Names the record by the host, schema and database now in the fields, which may differ from
    // the selected row once the user has typed.
    connect(cbxAutoConnect, &QCheckBox::clicked, this, [this](bool on) {
        if (dmConexao)
            dmConexao->ChangeAutoConnect(edtHostname->text(), edtCatalog->text(),
                                         edtDatabase->text(), on);
    });
    // Connect reads the input fields, so a double click connects with whatever they hold, edits
    // included.
    connect(dbRecent, &QTableView::doubleClicked, this, [this] {
        if (dmConexao && !dmConexao->cdsConexaoRec.isEmpty())
            Connect();
    });
    connect(dbRecent, &QTableView::activated, this, [this] {
        if (dmConexao && !dmConexao->cdsConexaoRec.isEmpty())
            Connect();
    });
}

// Links the grid and the record list both ways: a row picked in the grid becomes the list's
// current record, and a change of the current record moves the grid's selection. Without dmConexao
// the dialog stays usable with an empty grid.
void TFnewConnection::bindList()
{
    if (!dmConexao)
        return;
    TRecentConnectionList& list = dmConexao->cdsConexaoRec;
    // Must precede the lines below: setting a model gives the view a new selection model, and the
    // password column can be hidden only once the columns exist.
    dbRecent->setModel(&list);
    dbRecent->setColumnHidden(TRecentConnectionList::colPassword, true);
    connect(dbRecent->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [](const QModelIndex& current) {
                if (dmConexao && current.isValid())
                    dmConexao->cdsConexaoRec.setCurrentRow(current.row());
            });
    connect(&list, &TRecentConnectionList::currentRowChanged, this, &TFnewConnection::selectCurrentRow);
    connect(&list, &QAbstractItemModel::modelReset, this, &TFnewConnection::selectCurrentRow);
    connect(dmConexao, &TdmConexao::ShowRecord, this, &TFnewConnection::ShowRecord);
    // Paired with setBound(false) in FormClose.
    dmConexao->setBound(true);

    // With nothing to pick, typing a host comes first, and Enter no longer triggers the connect
    // button.
    if (list.isEmpty()) {
        btnConnect->setDefault(false);
        edtHostname->setFocus();
    } else {
        list.first();
        // Called directly so that the fields and the selection are filled even if the list was
        // already on its first record and had no change to report.
        ShowRecord();
        selectCurrentRow();
    }
    cbxSavePassword->setChecked(dmConexao->SavePasswords());
}

// Brings the grid's selection in line with the list's current record. Stopping when the row
// already matches ends the round trip, since selecting a row reports back to the list.
void TFnewConnection::selectCurrentRow()
{
    if (!dmConexao || !dbRecent->selectionModel())
        return;
    const int row = dmConexao->cdsConexaoRec.currentRow();
    if (row < 0 || dbRecent->currentIndex().row() == row)
        return;
    dbRecent->selectionModel()->setCurrentIndex(
        dbRecent->model()->index(row, TRecentConnectionList::colHostname),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Copies the current record, trimmed, into the fields; with no current record they keep what they
// hold.
void TFnewConnection::ShowRecord()
{
    if (!dmConexao)
        return;
    const TRecentConnection* r = dmConexao->cdsConexaoRec.current();
    if (!r)
        return;
    TRecentConnection t = *r;
    for (QString* s : {&t.hostname, &t.username, &t.password, &t.catalog, &t.database,
                       &t.database_alias, &t.client_encoding, &t.font_charset})
        *s = s->trimmed();
    m_shown = t;
    setInputs(t);
    // Set apart from the other values because setInputs leaves this box alone.
    cbxAutoConnect->setChecked(t.auto_connect);
}

// Digits too large for an int give 0, as an empty field does: "5432" yields 5432, "9999999999"
// yields 0.
int TFnewConnection::portValue() const
{
    const QString text = edtPort->text().trimmed();
    return text.isEmpty() ? 0 : text.toInt();
}

// Takes the texts as typed, without trimming. The save-password box is not part of the record and
// travels separately in SaveRecentConnection.
TRecentConnection TFnewConnection::inputs() const
{
    TRecentConnection r;
    r.hostname = edtHostname->text();
    r.port = portValue();
    r.username = edtUsername->text();
    r.password = edtPassword->text();
    r.catalog = edtCatalog->text();
    r.database = edtDatabase->text();
    r.database_alias = edtDatabaseAlias->text();
    r.client_encoding = cbClientEncoding->currentText();
    r.font_charset = cbFontCharset->currentText();
    r.auto_connect = cbxAutoConnect->isChecked();
    return r;
}

void TFnewConnection::setInputs(const TRecentConnection& r)
{
    edtHostname->setText(r.hostname);
    edtPort->setText(QString::number(r.port));
    edtUsername->setText(r.username);
    edtPassword->setText(r.password);
    edtCatalog->setText(r.catalog);
    edtDatabase->setText(r.database);
    edtDatabaseAlias->setText(r.database_alias);
    cbClientEncoding->setCurrentText(r.client_encoding);
    cbFontCharset->setCurrentText(r.font_charset);
}

// Tries the login on dmConexao's connection and closes it again whatever the outcome; the
// workspace later makes its own. Schema, charset and encoding are not tested. The reason is filled
// for a PgError alone, so without dmConexao the result is false with no reason.
bool TFnewConnection::TestConnection(const QString& hostname, const QString& username, int port,
                                     const QString& catalog, const QString& fontCharset,
                                     const QString& clientEncoding, const QString& database,
                                     const QString& password, QString* reason)
{
    Q_UNUSED(catalog)
    Q_UNUSED(fontCharset)
    Q_UNUSED(clientEncoding)
    if (!dmConexao)
        return false;
    bool ok = false;
    try {
        // Ends a session still open there, so the test starts from a closed connection.
        dmConexao->Disconnect();
        dmConexao->ConnectServer(hostname, username, port, password, database);
        ok = true;
    } catch (const PgError& e) {
        // The client library's text names host, port, user and database, never the password.
        if (reason)
            *reason = e.text();
        ok = false;
    }
    dmConexao->Disconnect();
    return ok;
}

void TFnewConnection::warnFailedTest(const QString& reason)
{
    QString text = QStringLiteral("Test connection failed!");
    if (!reason.trimmed().isEmpty())
        text += QStringLiteral("\n\n") + reason.trimmed();
    prompts().warning(text, this);
}

// With a password it tests, saves and opens in one go; a blank one, spaces included, leads to the
// password prompt instead. A failed test saves nothing and leaves the dialog open for corrections.
void TFnewConnection::Connect()
{
    if (!edtPassword->text().trimmed().isEmpty()) {
        // Taken before anything else runs, since the save below can change the fields under it.
        const TRecentConnection typed = inputs();
        QString reason;
        if (!TestConnection(typed.hostname, typed.username, typed.port, typed.catalog,
                            typed.font_charset, typed.client_encoding, typed.database,
                            typed.password, &reason)) {
            warnFailedTest(reason);
            return;
        }
        // Saved before the workspace opens, so the record is kept even if that opening then fails.
        SaveRecentConnection();
        // The save may have moved the list's current record, which rewrites the inputs.
        setInputs(typed);
        cbxAutoConnect->setChecked(typed.auto_connect);
        if (OpenWorkspace())
            close();
        return;
    }
    // Tests for blanks alone: a port of 0 counts as filled in.
    const bool complete = !edtHostname->text().trimmed().isEmpty()
        && !edtDatabase->text().trimmed().isEmpty() && !edtUsername->text().trimmed().isEmpty()
        && !edtCatalog->text().trimmed().isEmpty() && !edtPort->text().trimmed().isEmpty();
    if (!complete) {
        prompts().warning(QStringLiteral("Missing attributes for connection!"), this);
        return;
    }
    // The prompt is merely shown, so Connect returns before a password has been entered.
    auto* prompt = new TFenterPassword(this);
    prompt->Init(edtDatabase->text(), edtUsername->text(), edtCatalog->text());
    prompt->show();
}

// Saves nothing and opens no window; blank fields are not caught beforehand but go to the server
// as they are.
void TFnewConnection::Test()
{
    const TRecentConnection typed = inputs();
    QString reason;
    if (TestConnection(typed.hostname, typed.username, typed.port, typed.catalog,
                       typed.font_charset, typed.client_encoding, typed.database, typed.password,
                       &reason))
        prompts().information(QStringLiteral("Connection test successful!"), this);
    else
        warnFailedTest(reason);
}

void TFnewConnection::SaveRecentConnection()
{
    if (dmConexao)
        dmConexao->KeepRecentConnection(inputs(), cbxSavePassword->isChecked());
}

TFnewSchema* TFnewConnection::OpenWorkspace()
{
    // The leading colons are needed: inside the class the member of the same name hides the free
    // function.
    return ::OpenWorkspace(inputs());
}

// Opens a workspace for each record marked auto-connect, without a test or a save. A failure shows
// its message and the loop goes on: with three marked and one failing, two open and the dialog
// closes. It stays when none opened.
void TFnewConnection::AutoConnect()
{
    if (!dmConexao)
        return;
    // Works on its own list of records, so changes to the shared one while windows open do not
    // disturb the loop.
    const QList<TRecentConnection> records = dmConexao->cdsConexaoRec.records();
    int opened = 0;
    for (const TRecentConnection& r : records) {
        if (!r.auto_connect)
            continue;
        setInputs(r);
        if (OpenWorkspace())
            ++opened;
    }
    if (opened > 0)
        close();
}

// Deletes the list's current record, not what the fields say, after a question whose default
// answer is No.
void TFnewConnection::Remove()
{
    const TRecentConnection* current = dmConexao ? dmConexao->cdsConexaoRec.current() : nullptr;
    if (!current) {
        prompts().warning(QStringLiteral("Select a connection to delete!"), this);
        return;
    }
    // Copied because the pointer leads into the list, which may change while the question is open
    // and does change on removal.
    const TRecentConnection r = *current;
    m_shown.hostname = r.hostname;
    m_shown.catalog = r.catalog;
    m_shown.database = r.database;
    // Schema public and database sales are shown as "public@sales".
    const QString name = (r.catalog + QLatin1Char('@') + r.database).trimmed();
    if (prompts().questionTitled(QStringLiteral("Warning"),
                                 QStringLiteral("Confirm delete the connection ") + name + QLatin1Char('?'), this,
                                 Prompts::No)
        != Prompts::Yes)
        return;
    dmConexao->RemoveRecentConnection(r.hostname, r.catalog, r.database);
}

// Undoes bindList. The signals are cut before the list returns to its first record, otherwise that
// move would still rewrite the fields of the closing dialog.
void TFnewConnection::FormClose()
{
    TFpadrao::FormClose();
    if (dmConexao) {
        disconnect(dmConexao, nullptr, this, nullptr);
        disconnect(&dmConexao->cdsConexaoRec, nullptr, this, nullptr);
        dmConexao->setBound(false);
        dmConexao->cdsConexaoRec.first();
    }
    if (Fkorvalde)
        Fkorvalde->raise();
    // Clears the pointer only if it still means this dialog, as a later Open may have set it to a
    // newer one.
    if (FnewConnection == this)
        FnewConnection = nullptr;
}
