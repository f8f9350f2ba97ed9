/*
 * Reads a schema's name and comment from the catalog, writes the SQL that turns one model into
 * another, and shows both in an editor window. The window's constructor hands these functions to
 * its base class, then adds the pages and binds the name field to the model. Changes are found by
 * comparing the edited model with the loaded one, so two equal models give an empty script in edit
 * mode.
 */
#include "ExampleEditor.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TExampleSchemaModel LoadExampleSchema(PgConnection& connection, const TEditorTarget& target)
{
    // A schema without a comment has a null description; coalesce turns it into empty text, so an
    // untouched description compares equal later.
    const PgResult r = connection.query(
        QStringLiteral("select n.nspname, coalesce(obj_description(n.oid, 'pg_namespace'), '') as description "
                       "from pg_namespace n where n.nspname = :name"),
        {{QStringLiteral("name"), target.name}});
    if (r.rowCount() == 0)
        throw TObjectNotFound();
    TExampleSchemaModel m;
    m.name = r.value(0, QStringLiteral("nspname"));
    m.description = r.value(0, QStringLiteral("description"));
    return m;
}

// The rename comes before the comment because the comment statement already uses the new name.
// Going from "a" to "b" with a new description gives "alter schema a rename to b", then "comment
// on schema b".
QStringList BuildExampleSchemaScript(const TExampleSchemaModel& edited, const TExampleSchemaModel& loaded, int mode)
{
    QStringList list;
    const QString name = quoteIdent(edited.name);
    if (mode == EditorModeNew)
        list << QStringLiteral("create schema %1;\r").arg(name);
    else if (edited.name != loaded.name)
        list << QStringLiteral("alter schema %1 rename to %2;\r").arg(quoteIdent(loaded.name), name);
    // Trimming only decides whether there is a description; the literal keeps the text as typed. A
    // blank one adds no statement for a new schema, while in edit mode a changed one that is blank
    // becomes "is null", which removes the comment.
    const bool described = !edited.description.trimmed().isEmpty();
    if (mode == EditorModeNew ? described : edited.description != loaded.description)
        list << QStringLiteral("comment on schema %1\r  is %2;\r")
                    .arg(name, described ? quoteLiteral(edited.description) : QStringLiteral("null"));
    return list;
}

QString BuildExampleSchemaDDL(const TExampleSchemaModel& model)
{
    // The comment is not part of this text; RoundTrip appends it from commentOn and the model's
    // description.
    return QStringLiteral("create schema %1;").arg(quoteIdent(model.name));
}

namespace {
QString commentOn(const TExampleSchemaModel& m)
{
    return QStringLiteral("schema ") + quoteIdent(m.name);
}
} // namespace

TFexampleSchema::TFexampleSchema()
    : TFobjectEditorOf(bkSchema, {LoadExampleSchema, BuildExampleSchemaScript, BuildExampleSchemaDDL, commentOn, {}})
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Name:"), edtName);
    AddPage(properties, QStringLiteral("Properties"));

    auto* dependences = new QWidget;
    dependences->setObjectName(QStringLiteral("tsDependences"));
    tvDependences = new TDependencyTree(QStringLiteral("tvDependences"));
    auto* layout = new QVBoxLayout(dependences);
    layout->addWidget(tvDependences);
    AddPage(dependences, QStringLiteral("Dependences"), true, TPageLoad::FirstVisit, [this] {
        ++DependencyLoads;
        // Partitioned tables ('p') fall into the else branch and count as tables. The two words
        // returned must match the group keys passed to Fill.
        const PgResult r = Connection().query(
            QStringLiteral("select case c.relkind when 'v' then 'view' else 'table' end as object_type, "
                           "c.relname as object_name from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                           "where n.nspname = :name and c.relkind in ('r', 'p', 'v') order by c.relname"),
            {{QStringLiteral("name"), LoadedName}});
        tvDependences->Fill({{QStringLiteral("table"), QStringLiteral("Tables"), 0},
                             {QStringLiteral("view"), QStringLiteral("Views"), 1}},
                            r, QStringLiteral("object_type"), QStringLiteral("object_name"));
    });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::Schema);

    // The binding needs the line edit created above.
    bind(edtName, &TExampleSchemaModel::name);
}

TWindowFactory ExampleSchemaFactory()
{
    return [] { return new TFexampleSchema; };
}
