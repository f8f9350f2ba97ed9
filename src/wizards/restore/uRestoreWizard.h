#pragma once

#include "wizards/WizardCommands.h"
#include "wizards/uWizardFrame.h"

class QCheckBox;
class QToolButton;

// The restore wizard: login, dump file and target database, restore options, then the restore
// and its log.
class TFrestoreWizard : public TFwizardFrame
{
    Q_OBJECT
public:
    explicit TFrestoreWizard(QWidget* parent = nullptr);

    QPushButton* btnClose = nullptr;

    QWidget* pPasso2 = nullptr;
    QLineEdit* edtSourceDumpFile = nullptr;
    QToolButton* spFindDump = nullptr;
    QComboBox* cbDatabase = nullptr;
    QLineEdit* edtDatabase = nullptr;
    QCheckBox* cbxCreateDatabase = nullptr;
    QLineEdit* edtLogFile = nullptr;
    QToolButton* spFindLog = nullptr;

    QWidget* pPasso3 = nullptr;
    QCheckBox* cbxDataOnly = nullptr;
    QCheckBox* cbxClean = nullptr;
    QCheckBox* cbxExitOnError = nullptr;
    QCheckBox* cbxSchemaOnly = nullptr;
    QCheckBox* cbxDisableTrigger = nullptr;
    QCheckBox* cbxUseSetSessionAuth = nullptr;
    QCheckBox* cbxNoDataForFailedTable = nullptr;
    QCheckBox* cbxNoTablespace = nullptr;

    QWidget* pPasso4 = nullptr;
    QPlainTextEdit* mLog = nullptr;

    // The restore as the pages now describe it.
    RestoreJob Job() const;

    void spFindDumpClick();
    void spFindLogClick();
    // Leaving the dump-file input: quotes dropped, the log name proposed.
    void edtSourceDumpFileExit();

protected:
    void RunStep(int step) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step3();
    void Step4();
    QString TargetDatabase() const;
};
