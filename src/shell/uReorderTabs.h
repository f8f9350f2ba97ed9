#pragma once

// The tab-order dialog: the browser pages in their order, rearranged by dragging. Workspace
// windows opened afterwards show their pages in that order.

#include "common/uPadrao.h"

#include <QPointer>

class QListWidget;
class QPushButton;

class TFreorderTabs : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFreorderTabs(QWidget* parent = nullptr);

    static TFreorderTabs* Open();

    QListWidget* bgTabs = nullptr;
    QPushButton* btnOk = nullptr;

    // The list from the stored positions.
    void BuildList();
    // The captions in their current order.
    QStringList captions() const;
    void Ok();

protected:
    void FormClose() override;
};

extern QPointer<TFreorderTabs> FreorderTabs;
