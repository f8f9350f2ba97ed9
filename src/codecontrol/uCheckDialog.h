#pragma once

// The one dialog behind check-out, check-in and undo check-out, for one object, the objects
// selected in a list, or every object the user holds. A row of TCheckDialogDef says which; the
// work is sql/uCheckOutSql's, on the window's code-control connection, in one transaction.

#include "common/uPadrao.h"
#include "sql/uCheckOutSql.h"

#include <QList>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TdmSourceCode;

struct TCheckDialogDef
{
    enum Scope { Single, Multiple, All };
    TCheckOperation operation;
    Scope scope;
    const char* objectName; // "FcheckOut"...
    const char* caption;
    int width;
    int height;
};

class TFcheckDialog : public TFpadrao
{
    Q_OBJECT
public:
    // The longest description the history holds.
    static constexpr int MaxDescription = 300;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr; // check-in and undo only
    QLabel* lblObjectType = nullptr;
    QLabel* lblObjectName = nullptr;
    QLabel* lblCurrentUser = nullptr;
    QLabel* lblCheckedDate = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* mDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    const TCheckDialogDef& def() const { return m_def; }
    // What OK works on: the object, or the names the filter kept.
    const QList<TCheckItem>& items() const { return m_items; }

    // Runs the operation, says what the server or the state refused, and closes.
    void btnOkClick();

protected:
    TCheckDialogDef m_def;

    TFcheckDialog(const TCheckDialogDef& def, QWidget* parent);
    void InitSingle(const QString& objectType, const QString& objectName, const QString& user,
                    TdmSourceCode& connection);
    void InitMultiple(const QString& objectType, const QString& user, const QStringList& names,
                      TdmSourceCode& connection);
    void InitAll(const QString& user, const QStringList& names, const QStringList& types, TdmSourceCode& connection);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void limitDescription();
    void leaveDescription();
    bool writesDescription() const;

    TdmSourceCode* m_connection = nullptr;
    QString m_user;
    QList<TCheckItem> m_items;
};
