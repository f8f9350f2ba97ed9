/*
 * Edits a schema's name and owner and shows the objects it holds in a tree. LoadObject and
 * PrepareNew both make sure that the owner to be shown is in the combo box before they select it,
 * so the owner list must have been loaded by then. The tree is filled on the first visit to its
 * page, which spares the query when nobody looks.
 */
#include "uSchema.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditorModelDef<TSchemaModel> SchemaModelDef()
{
    return {[](PgConnection& connection, const TEditorTarget& target) { return LoadSchema(connection, target.name); },
            BuildSchemaScript, BuildSchemaDDL, SchemaCommentOn, {}};
}

TFschema::TFschema() : TFobjectEditorOf(bkSchema, SchemaModelDef())
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit(properties);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbOwner = new QComboBox(properties);
    cbOwner->setObjectName(QStringLiteral("cbOwner"));
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Owner:"), cbOwner);
    AddPage(properties, QStringLiteral("Properties"));

    auto* dependences = new QWidget;
    dependences->setObjectName(QStringLiteral("tsDependences"));
    tvDependences = new TDependencyTree(QStringLiteral("tvDependences"), dependences);
    auto* layout = new QVBoxLayout(dependences);
    layout->addWidget(tvDependences);
    AddPage(dependences, QStringLiteral("Dependences"), true, TPageLoad::FirstVisit, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::Schema);

    // A typed name loses the blanks around it; a loaded one the box still shows stays as stored.
    bindCustom(
        edtName, [this](TSchemaModel& m) { m.name = TypedName(edtName->text(), Loaded.name); },
        [this](const TSchemaModel& m) { edtName->setText(m.name); });
    WatchChanges(edtName);
    bind(cbOwner, &TSchemaModel::owner);
}

void TFschema::LoadOwners()
{
    cbOwner->clear();
    cbOwner->addItems(LoadSchemaOwners(Connection()));
}

// Loads and shows the model itself instead of calling the base, because a missing owner has to be
// added between the two steps; shown earlier, the box would have no entry to select.
void TFschema::LoadObject()
{
    Loaded = LoadSchema(Connection(), Target.name);
    // An owner the list leaves out (one of the server's own roles) still shows as itself.
    if (cbOwner->findText(Loaded.owner) < 0)
        cbOwner->addItem(Loaded.owner);
    ShowModel(Loaded);
}

// A new schema is proposed for the current login, which owns what it creates unless told
// otherwise. The login is added when the list lacks it.
void TFschema::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    const QString login = CurrentLogin(Connection());
    if (cbOwner->findText(login) < 0)
        cbOwner->addItem(login);
    cbOwner->setCurrentText(login);
    edtName->setFocus();
    edtName->selectAll();
}

void TFschema::FillDependencies()
{
    QList<TDependencyRoot> roots;
    // The caption serves twice, as the key that ties rows to their root and as the root's visible
    // title.
    for (const auto& [caption, image] : SchemaDependencyKinds())
        roots.append({caption, caption, image});
    tvDependences->Fill(roots, LoadSchemaDependencies(Connection(), LoadedName));
}

static const TWindowRegistration registration(bkSchema, TWindowRole::Editor, [] { return new TFschema; });
