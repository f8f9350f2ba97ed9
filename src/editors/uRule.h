#pragma once

// The rule editor: writes a rewrite rule on a table or view of the schema, or replaces one by
// dropping and creating it again (its enabled state and comment written again with it).

#include "uObjectEditor.h"

#include "sql/uRuleEditor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

TEditorModelDef<TRuleModel> RuleModelDef();

class TFrule : public TFobjectEditorOf<TRuleModel>
{
public:
    TFrule();

    QLineEdit* edtName = nullptr;
    QComboBox* cbTable = nullptr;
    QComboBox* cbEvent = nullptr;
    QLineEdit* edtCondition = nullptr;
    QCheckBox* cbxInstead = nullptr;
    QsciScintilla* smAction = nullptr;

    void LoadTablesAndViews();
    // A new rule's name follows the table box.
    void SetDefaultName();

protected:
    void FillPickLists() override { LoadTablesAndViews(); }
    void LoadObject() override;
    void PrepareNew() override;
};
