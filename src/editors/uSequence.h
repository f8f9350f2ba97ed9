#pragma once

// The sequence editor: creates a sequence (temporary or in the workspace's schema) or changes
// an existing one's name, settings, position and comment, lists what uses it and its
// privileges.

#include "uObjectEditor.h"

#include "sql/uSequenceEditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The kind's plain functions, as the window and the round trip use them.
TEditorModelDef<TSequenceModel> SequenceModelDef();

class TFsequence : public TFobjectEditorOf<TSequenceModel>
{
public:
    TFsequence();

    QLineEdit* edtName = nullptr;
    QCheckBox* cbxTemporary = nullptr;
    QLabel* lblStartValue = nullptr;
    QLineEdit* edtStartValue = nullptr;
    QLineEdit* edtIncrement = nullptr;
    QCheckBox* cbxCycle = nullptr;
    QLineEdit* edtMinValue = nullptr;
    QLineEdit* edtMaxValue = nullptr;
    QLineEdit* edtCache = nullptr;
    TDependencyTree* tvDependences = nullptr;

    void FillDependencies();

protected:
    void LoadObject() override;
    bool SameObject(const TSequenceModel& now, const TSequenceModel& loaded) const override
    {
        return SameSequenceDefinition(now, loaded);
    }
    void PrepareNew() override;
    void CommitTarget() override;
};
