#pragma once

// The trigger-prefix dialog: its OK changes the trigger prefixes for this run; the name-prefix
// dialog writes them with its own OK.

#include "common/uPadrao.h"

#include <QMap>
#include <QPointer>

class QLineEdit;
class QPushButton;

class TFnomenclatureTrigger : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFnomenclatureTrigger(QWidget* parent = nullptr);

    QPushButton *btnOk, *btnCancel;
    QLineEdit* prefixEdit(const QString& control) const { return m_edits.value(control); }

    void FormShow();
    void Ok();

private:
    QMap<QString, QLineEdit*> m_edits;
};

extern QPointer<TFnomenclatureTrigger> FnomenclatureTrigger;
