#pragma once

// The create-database dialog: creates a database on a server through the shell's connection
// module and can keep it as a recent connection. Leaving the password fills the template,
// owner and tablespace lists from that server; a list left unchosen lets the server use its
// default.

#include "sql/DatabaseStatements.h"
#include "common/uPadrao.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The 38 encoding names the encoding list offers.
const QStringList& DatabaseEncodingNames();

class TFcreateDatabase : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFcreateDatabase(QWidget* parent = nullptr);

    static TFcreateDatabase* Open();

    QLineEdit *edtName, *edtHostName, *edtPort, *edtUsername, *edtPassword, *edtConnectionLimit;
    QComboBox *cbTemplate, *cbEncoding, *cbOwner, *cbDefaultTablespace;
    QCheckBox* cbRegisterAfterCreate;
    QPushButton *btnCreate, *btnClose;

    // Fills the template, owner and tablespace lists from the typed server.
    void FillLists();
    // Checks the inputs and creates the database.
    void CreateDatabase();
    // The new database as the inputs give it (unchosen lists are empty).
    TNewDatabase inputs() const;

    // A list counts as chosen only when one of its items is selected and shown.
    static QString chosen(const QComboBox* combo);

protected:
    void FormClose() override;

private:
    void create();
    bool m_filling = false;
};

extern QPointer<TFcreateDatabase> FcreateDatabase;
