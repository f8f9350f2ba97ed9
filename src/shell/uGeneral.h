#pragma once

// The general-options dialog: search path and auto-commit of the workspace windows opened
// afterwards.

#include "common/uPadrao.h"

#include <QPointer>

class QCheckBox;
class QPushButton;

class TFgeneral : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFgeneral(QWidget* parent = nullptr);

    static TFgeneral* Open();

    QCheckBox *cbxSearchPath, *cbxAutoCommit;
    QPushButton *btnOk, *btnCancel;

    void Ok();

protected:
    void FormClose() override;
};

extern QPointer<TFgeneral> Fgeneral;
