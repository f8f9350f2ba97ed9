#pragma once

#include "common/uPadrao.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TSqlTabs;

// "Sort Fields": the order of the current SQL tab's result grid by the column whose title was
// clicked; Remove Filter puts back the order of the query.
class TFsortField : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFsortField(QWidget* parent = nullptr);
    ~TFsortField() override;

    // column: which of several columns of that name was clicked (-1: the first).
    void Init(const QString& fieldName, TSqlTabs* workspace, int column = -1);
    void ApplySort();

    QLabel* Label1;
    QLabel* lblField;
    QGroupBox* rgSort; // "Order By": rbAsc, rbDesc
    QRadioButton* rbAsc;
    QRadioButton* rbDesc;
    QPushButton* btnOk;
    QPushButton* btnRemoveFilter;

    void btnOkClick();
    void btnRemoveFilterClick();

private:
    QString m_fieldName;
    int m_column = -1;
    QPointer<TSqlTabs> m_workspace;
};

extern QPointer<TFsortField> FsortField;
