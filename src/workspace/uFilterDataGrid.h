#pragma once

#include "common/uPadrao.h"

#include <QPointer>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TSqlTabs;

// "Filter": the filter expression of the current SQL tab's result grid. An expression the grid
// cannot parse is refused with its reason and the dialog keeps the text.
class TFfilterDataGrid : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFfilterDataGrid(QWidget* parent = nullptr);
    ~TFfilterDataGrid() override;

    void Init(TSqlTabs* workspace, const QString& filterText);

    QGroupBox* GroupBox1;
    QPlainTextEdit* mExpression;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

private:
    QPointer<TSqlTabs> m_workspace;
};

extern QPointer<TFfilterDataGrid> FfilterDataGrid;
