#pragma once

// The objects the user still holds in a schema, shown when a workspace under code control
// closes: check in or undo one or all of them before the window goes. A reminder, not a
// block. Works on the closing window's code-control connection.

#include "common/uPadrao.h"

#include <QString>

class QPushButton;
class QStandardItemModel;
class QTableView;
class TdmSourceCode;

class TFobjectChecked : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFobjectChecked(QWidget* parent = nullptr);

    QTableView* dbObjects = nullptr;
    QPushButton* btnCheckIn = nullptr;
    QPushButton* btnUndoCheckOut = nullptr;
    QPushButton* btnCheckInAll = nullptr;
    QPushButton* btnUndoCheckOutAll = nullptr;
    QPushButton* btnClose = nullptr;

    // Lists the user's held objects of the schema; false (and nothing to show) when there are
    // none or they cannot be read (the reason is shown).
    bool Init(TdmSourceCode& connection, const QString& schema, QWidget* workspace, const QString& user);

    void btnCheckInClick();
    void btnUndoCheckOutClick();
    void btnCheckInAllClick();
    void btnUndoCheckOutAllClick();

private:
    // The current row's type and name; both empty without one.
    QString currentType() const;
    QString currentName() const;
    void allRows(QStringList& names, QStringList& types) const;

    QStandardItemModel* m_model = nullptr;
    TdmSourceCode* m_connection = nullptr;
    QString m_schema;
    QString m_user;
};
