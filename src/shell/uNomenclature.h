#pragma once

// The name-prefix dialog: the default name prefixes of new objects, one group per kind. The
// trigger prefixes are edited in their own dialog and written with this dialog's OK.

#include "common/uPadrao.h"

#include <QMap>
#include <QPointer>

class QLineEdit;
class QPushButton;

class TFnomenclature : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFnomenclature(QWidget* parent = nullptr);

    static TFnomenclature* Open();

    QLineEdit* edtPrefixTrigger = nullptr; // "<various values>": a click opens the trigger prefixes
    QPushButton *btnOk, *btnCancel;
    // The prefix input of a control name ("edtPrefixTable"...).
    QLineEdit* prefixEdit(const QString& control) const { return m_edits.value(control); }

    void FormShow();
    void Ok();
    void OpenTriggerPrefixes();

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMap<QString, QLineEdit*> m_edits;
};

extern QPointer<TFnomenclature> Fnomenclature;
