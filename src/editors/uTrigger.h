#pragma once

// The trigger editor: a trigger of a table of the workspace's schema, over the trigger model and
// builders (sql/uTriggerEditor.h). Its default name follows its timing and events.

#include "uObjectEditor.h"

#include "sql/uTriggerEditor.h"

class QGroupBox;
class QRadioButton;

class TFtrigger : public TFobjectEditorOf<TTriggerModel>
{
public:
    TFtrigger();

    QLineEdit* edtName = nullptr;
    QComboBox* cbTable = nullptr;
    QCheckBox* cbxEnabled = nullptr;
    QGroupBox* rgType = nullptr;
    QRadioButton* rbBefore = nullptr;
    QRadioButton* rbAfter = nullptr;
    QGroupBox* rgForEach = nullptr;
    QRadioButton* rbRow = nullptr;
    QRadioButton* rbStatement = nullptr;
    QCheckBox* cbInsert = nullptr;
    QCheckBox* cbUpdate = nullptr;
    QCheckBox* cbDelete = nullptr;
    QComboBox* cbFunctionSchema = nullptr;
    QComboBox* cbFunctionName = nullptr;
    QsciScintilla* smFunctionDetail = nullptr;

    void SetDefaultName();
    void LoadFunctionNames();
    void ShowFunctionBody();
    void FillDependencies();

protected:
    void FillPickLists() override;
    void LoadObject() override;
    void PrepareNew() override;
    // Under code control a rename renames the backup copy and the control rows too.
    QStringList BuildScript() override;

private:
    bool m_filling = false; // the inputs are being filled: no default name, no modified flag
    bool m_nameFollowsEvents = false; // edit mode: the loaded name is its events' default name
};
