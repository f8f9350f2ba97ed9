#pragma once

// A whole small editor kind, built as every editor kind is (see editors/uObjectEditor.h): the
// tests of the frame drive it offscreen. It edits a schema's name and comment, lists the tables
// and views the schema holds and its privileges.

#include "editors/uObjectEditor.h"
#include "sql/uEditorModel.h"

class QLineEdit;

// 1. The plain side: model, loader, builders.
struct TExampleSchemaModel : TObjectModel
{
    bool operator==(const TExampleSchemaModel&) const = default;
};
TExampleSchemaModel LoadExampleSchema(PgConnection& connection, const TEditorTarget& target);
QStringList BuildExampleSchemaScript(const TExampleSchemaModel& edited, const TExampleSchemaModel& loaded, int mode);
QString BuildExampleSchemaDDL(const TExampleSchemaModel& model);

// 2. The window: its controls and binding table.
class TFexampleSchema : public TFobjectEditorOf<TExampleSchemaModel>
{
public:
    TFexampleSchema();
    QLineEdit* edtName = nullptr;
    TDependencyTree* tvDependences = nullptr;
    int DependencyLoads = 0; // how often the lazy page loaded
};

// 3. Its row: tests register it in place of the schema editor with a TScopedWindowFactory.
TWindowFactory ExampleSchemaFactory();
