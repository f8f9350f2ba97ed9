#pragma once

#include "wizards/WizardCommands.h"
#include "wizards/uWizardFrame.h"

class QAction;
class QCheckBox;
class QListWidget;
class QToolButton;

// The backup wizard: login, database and files, schemas, dump options, then the dump and its log.
class TFbackupWizard : public TFwizardFrame
{
    Q_OBJECT
public:
    explicit TFbackupWizard(QWidget* parent = nullptr);

    QPushButton* btnCancel = nullptr;

    QWidget* pPasso2 = nullptr;
    QComboBox* cbDatabase = nullptr;
    QComboBox* cbOutputFormat = nullptr;
    QLineEdit* edtOutputFilename = nullptr;
    QAction* actOutputFilename = nullptr; // the input's save dialog
    QComboBox* cbFileEncoding = nullptr;
    QLineEdit* edtLogFilename = nullptr;
    QAction* actLogFilename = nullptr;
    QComboBox* cbOutputServerVersion = nullptr;

    QWidget* pPasso3 = nullptr;
    QListWidget* lbAvailableSchemas = nullptr;
    QListWidget* lbSelectedSchemas = nullptr;
    QToolButton* spAdd = nullptr;
    QToolButton* spRemove = nullptr;
    QToolButton* spAddAll = nullptr;
    QToolButton* spRemoveAll = nullptr;

    QWidget* pPasso4 = nullptr;
    QCheckBox* cbxDataOnly = nullptr;
    QCheckBox* cbxIncludeBlob = nullptr;
    QCheckBox* cbxDataInsertCommand = nullptr;
    QCheckBox* cbxInsertWithColumnName = nullptr;
    QCheckBox* cbxNoPrivilege = nullptr;
    QCheckBox* cbxDontUseQuoting = nullptr;
    QCheckBox* cbxDisableTrigger = nullptr;
    QCheckBox* cbxUseSetSeccionAuth = nullptr;
    QCheckBox* cbxNoTablespace = nullptr;
    QCheckBox* cbxNoUnloggedTableData = nullptr;

    QWidget* pPasso5 = nullptr;
    QPlainTextEdit* mMonitor = nullptr;

    // The dump as the pages now describe it.
    BackupJob Job() const;
    // The version of the server, read when connecting (0 before).
    int ServerMajor = 0;

    void spAddClick();
    void spRemoveClick();
    void spAddAllClick();
    void spRemoveAllClick();

protected:
    void RunStep(int step) override;

private:
    void Step3();
    void Step5();
    void FillServerVersions();
    void cbOutputFormatChange(int index);
    void ChooseOutputFile();
    void ChooseLogFile();

    QString m_schemasOf; // the database whose schemas page 3 lists
    QString m_outputFilter;
    QString m_outputSuffix;
    // The user typed or chose the log name: it no longer follows the output name.
    bool m_logNameEdited = false;
};
