#pragma once

// The domain editor: type, not-null flag, default, comment, and the Checks page from which the
// check dialog adds or replaces one check and Drop Check drops one.

#include "uObjectEditor.h"

#include "sql/uDomainEditor.h"

class QTableWidget;

class TFdomain : public TFobjectEditorOf<TDomainModel>
{
    Q_OBJECT
public:
    TFdomain();

    QLineEdit* edtName = nullptr;
    QComboBox* cbDataType = nullptr;
    QCheckBox* cbxNotNull = nullptr;
    QSpinBox* edtSize = nullptr;
    QCheckBox* cbxUnlimited = nullptr;
    QSpinBox* edtPrecision = nullptr;
    QSpinBox* edtNumberArray = nullptr;
    QLineEdit* edtDefaultValue = nullptr;
    QPushButton* spAddCheck = nullptr;
    QPushButton* spEditCheck = nullptr;
    QPushButton* spRemoveCheck = nullptr;
    QTableWidget* dbCheck = nullptr;
    TDependencyTree* tvDependences = nullptr;

    void LoadChecks();
    void FillDependencies();
    void spAddCheckClick();
    void spEditCheckClick();
    void spRemoveCheckClick();
    // The check of the selected grid row; empty when none.
    QString SelectedCheck() const;
    void AfterCommit() override;

protected:
    void LoadObject() override;
    void PrepareNew() override;

private:
    void cbDataTypeChange();
    void cbxUnlimitedClick();
    void showChecks(const QList<TDomainCheck>& checks);
    void openCheckDialog(int mode, const QString& check);
    bool m_checkCommitted = false;
};
