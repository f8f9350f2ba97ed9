#pragma once

// The connect dialog: type or pick the details of a server, database and schema, test them,
// keep them as a recent connection and open a workspace window on them. At start-up it opens
// every recent connection marked for auto-connect.

#include "common/uPadrao.h"
#include "common/uRegistry.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TFnewSchema;

// Opens a workspace window on these details: the one road into the workspace, shared by the
// connect dialog and the recent-connection menu. On failure it shows "Failed to connect to the
// database! " with the server's text, leaves nothing registered and returns nullptr.
TFnewSchema* OpenWorkspace(const TRecentConnection& details);

// The 42 encoding names and 19 font character-set names the combos offer.
const QStringList& ClientEncodingNames();
const QStringList& FontCharsetNames();

class TFnewConnection : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFnewConnection(QWidget* parent = nullptr);
    ~TFnewConnection() override;

    // Creates a new dialog (the previous one, if any, stays as it is) and shows it.
    static TFnewConnection* Open();

    QLineEdit *edtHostname, *edtPort, *edtUsername, *edtPassword, *edtDatabase,
        *edtDatabaseAlias, *edtCatalog;
    QComboBox *cbClientEncoding, *cbFontCharset;
    QCheckBox *cbxSavePassword, *cbxAutoConnect;
    QPushButton *btnTestConnection, *btnConnect, *btnCancel, *btnRemove;
    QTableView* dbRecent;

    // Tries to log in with these details (font charset and encoding take no part). On failure
    // reason, when given, receives what the server or the client library said.
    bool TestConnection(const QString& hostname, const QString& username, int port,
                        const QString& catalog, const QString& fontCharset,
                        const QString& clientEncoding, const QString& database,
                        const QString& password, QString* reason = nullptr);
    // Opens a workspace window from the inputs; nullptr when it failed (the message is shown).
    TFnewSchema* OpenWorkspace();
    // Opens every recent connection marked for auto-connect; closes the dialog when one opened.
    void AutoConnect();
    // Keeps the inputs as a recent connection.
    void SaveRecentConnection();
    // Copies the list's current record into the inputs.
    void ShowRecord();

    // The buttons.
    void Connect();
    void Test();
    void Remove();

    // The inputs as a record (port: the port value).
    TRecentConnection inputs() const;
    void setInputs(const TRecentConnection& record);
    int portValue() const;

protected:
    void FormClose() override;

private:
    void buildForm();
    // "Test connection failed!" with the reason on the lines below it.
    void warnFailedTest(const QString& reason);
    void bindList();
    void selectCurrentRow();

    TRecentConnection m_shown; // the record last copied into the inputs
};

extern QPointer<TFnewConnection> FnewConnection;
