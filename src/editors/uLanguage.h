#pragma once

// The language editor: creates a procedural language with its handler, validator and trusted
// flag; of an existing language only the comment and the usage privilege change. Esc closes
// it, and every commit of it closes it.

#include "uObjectEditor.h"

#include "sql/uLanguageEditor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

TEditorModelDef<TLanguageModel> LanguageModelDef();

class TFlanguage : public TFobjectEditorOf<TLanguageModel>
{
public:
    TFlanguage();

    QLineEdit* edtName = nullptr;
    QCheckBox* cbxTrusted = nullptr;
    QComboBox* cbHandler = nullptr;
    QComboBox* cbValidador = nullptr;
    TDependencyTree* tvDependences = nullptr;

    void LoadHandlers();
    void FillDependencies();

protected:
    void FillPickLists() override { LoadHandlers(); }
    void LoadObject() override;
    void PrepareNew() override;
};
