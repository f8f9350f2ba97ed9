#pragma once

// The code-control state of one object (page Current) and its check-outs with dates, users and
// descriptions (page History), read on the window's code-control connection.

#include "common/uPadrao.h"
#include "sql/uCheckOutSql.h"

#include <QList>
#include <QString>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TdmSourceCode;

class TFshowHistory : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFshowHistory(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsCurrent = nullptr;
    QWidget* tsHistory = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lblObjectType = nullptr;
    QLabel* lblObjectName = nullptr;
    QLabel* lblCurrentUser = nullptr;
    QLabel* lblCheckedDate = nullptr;
    QLabel* lblState = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* mDescription = nullptr;
    QTableView* dbHistory = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* dbUserChecked = nullptr;
    QLabel* dbCheckedOutDate = nullptr;
    QLabel* dbCheckedInDate = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPlainTextEdit* dbmDescription = nullptr;
    QPushButton* btnOk = nullptr;

    // holder and state: the list row's checked_user_sc and state_sc.
    void Init(const QString& objectType, const QString& objectName, const QString& holder, const QString& state,
              TdmSourceCode& connection);

    const QList<THistoryRow>& history() const { return m_history; }

private:
    void showHistoryRow(int row);

    QStandardItemModel* m_model = nullptr;
    QList<THistoryRow> m_history;
};
