#pragma once

// The schema editor: creates a schema with its owner, or renames one, changes its owner and
// comment and its privileges; lists the objects it holds.

#include "uObjectEditor.h"

#include "sql/uSchemaEditor.h"

class QComboBox;
class QLineEdit;

TEditorModelDef<TSchemaModel> SchemaModelDef();

class TFschema : public TFobjectEditorOf<TSchemaModel>
{
public:
    TFschema();

    QLineEdit* edtName = nullptr;
    QComboBox* cbOwner = nullptr;
    TDependencyTree* tvDependences = nullptr;

    void LoadOwners();
    void FillDependencies();

protected:
    void FillPickLists() override { LoadOwners(); }
    void LoadObject() override;
    void PrepareNew() override;
};
