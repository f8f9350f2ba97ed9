/*
 * Adapts the routine editor to functions that return trigger, with the return type shown but
 * locked. A new one starts from newTriggerFunction, and its page of dependent objects lists the
 * triggers that use the function.
 */
#include "uTriggerFunction.h"

#include "platform/pg/PgConnection.h"
#include "common/uParametros.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

TFunctionModel newTriggerFunction(const TEditorTarget& target)
{
    TFunctionModel m;
    m.schema = target.schema;
    m.name = NamePrefixes.TgFunctionPrefix;
    m.returnType = QStringLiteral("trigger");
    // The template is chosen by the language a fresh model starts with.
    m.definition = FunctionTemplate(m.language);
    return m;
}

} // namespace

TFtriggerFunction::TFtriggerFunction()
    : TFroutineEditor(bkTgFunction,
                      {LoadTriggerFunction, BuildTriggerFunctionScript, BuildFunctionDDL, {}, newTriggerFunction})
{
    // The base creates the return type controls in this call, so it must precede the lines that
    // lock them.
    BuildProperties(nullptr);
    rbSingleValue->setEnabled(false);
    rbSetOfValues->setEnabled(false);
    cbReturnType->setEnabled(false);
    cbReturnType->addItem(QStringLiteral("Trigger"));
    cbReturnType->setEditText(QStringLiteral("trigger"));

    AddDependencyPage({"tsDependences", "Dependences", "Objects that depend on this", nullptr}, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::TriggerFunction);
}

void TFtriggerFunction::FillPickLists()
{
    LoadLanguages();
}

void TFtriggerFunction::FillDependencies()
{
    gbDepend->setTitle(QStringLiteral("Objects that depend on ") + LoadedName);
    // Looks the users up by the loaded function's oid, so its name plays no part in the search.
    const PgResult r = Connection().query(TriggerFunctionUsersSql(), {{QStringLiteral("oid"), QString::number(Loaded.oid)}});
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << qMakePair(QStringLiteral("trigger"), r.value(i, QStringLiteral("schema_name")) + QLatin1Char('-')
                                                         + r.value(i, QStringLiteral("trigger_name")) + QStringLiteral(" on ")
                                                         + r.value(i, QStringLiteral("table_name")));
    // The rows above all carry the type "trigger", which is this group's key.
    tvDepend->Fill({{QStringLiteral("trigger"), QStringLiteral("Triggers"), 0}}, rows);
}

static const TWindowRegistration registration(bkTgFunction, TWindowRole::Editor, [] { return new TFtriggerFunction; });
