/*
 * Wires a form for one procedural language to the generic object editor. The model definition
 * hands the base its load, script and DDL functions, and the bindings made at the end of the
 * constructor tie four controls to model fields. On opening, the base runs FillPickLists before
 * LoadObject or PrepareNew, so both combo boxes are filled by the time a model is shown. The
 * static registration at the end makes the editor available by its kind.
 */
#include "uLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

void fill(QComboBox* box, const QStringList& names)
{
    // Clearing first lets a refill replace the old entries. The blank entry put in front stands
    // for having no function.
    box->clear();
    box->addItem(QString());
    box->addItems(names);
}

// A loaded function the list does not offer still shows as itself.
void offer(QComboBox* box, const QString& name)
{
    // An empty name matches the blank entry that fill put first, so a language without a validator
    // adds nothing here.
    if (box->findText(name) < 0)
        box->addItem(name);
}

} // namespace

TEditorModelDef<TLanguageModel> LanguageModelDef()
{
    return {[](PgConnection& connection, const TEditorTarget& target) {
                return LoadLanguage(connection, target.schema, target.name);
            },
            BuildLanguageScript, BuildLanguageDDL, {}, {}};
}

TFlanguage::TFlanguage() : TFobjectEditorOf(bkLanguage, LanguageModelDef())
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit(properties);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbxTrusted = new QCheckBox(QStringLiteral("Trusted"), properties);
    cbxTrusted->setObjectName(QStringLiteral("cbxTrusted"));
    cbHandler = new QComboBox(properties);
    cbHandler->setObjectName(QStringLiteral("cbHandler"));
    cbValidador = new QComboBox(properties);
    cbValidador->setObjectName(QStringLiteral("cbValidador"));
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QString(), cbxTrusted);
    form->addRow(QStringLiteral("Handler Function:"), cbHandler);
    form->addRow(QStringLiteral("Validador Function:"), cbValidador);
    AddPage(properties, QStringLiteral("Properties"));

    auto* dependences = new QWidget;
    dependences->setObjectName(QStringLiteral("tsDependences"));
    tvDependences = new TDependencyTree(QStringLiteral("tvDependences"), dependences);
    auto* layout = new QVBoxLayout(dependences);
    layout->addWidget(tvDependences);
    AddPage(dependences, QStringLiteral("Dependences"), true, TPageLoad::FirstVisit, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::Language);

    bind(edtName, &TLanguageModel::name);
    bind(cbxTrusted, &TLanguageModel::trusted);
    bind(cbHandler, &TLanguageModel::handler);
    bind(cbValidador, &TLanguageModel::validator);
}

void TFlanguage::LoadHandlers()
{
    fill(cbHandler, LoadLanguageHandlers(Connection()));
    fill(cbValidador, LoadLanguageValidators(Connection()));
}

void TFlanguage::LoadObject()
{
    // The two offer calls come before ShowModel so that the loaded names are in the lists when the
    // model is shown.
    Loaded = LanguageModelDef().load(Connection(), Target);
    offer(cbHandler, Loaded.handler);
    offer(cbValidador, Loaded.validator);
    ShowModel(Loaded);
    // Nothing is written for these of an existing language: they only show what it has.
    for (QWidget* control : {static_cast<QWidget*>(cbxTrusted), static_cast<QWidget*>(cbHandler),
                             static_cast<QWidget*>(cbValidador)})
        control->setEnabled(false);
}

void TFlanguage::PrepareNew()
{
    // The base prepares the form first; selecting the name afterwards lets typing replace whatever
    // stands there.
    TFobjectEditorOf::PrepareNew();
    edtName->setFocus();
    edtName->selectAll();
}

void TFlanguage::FillDependencies()
{
    // Reads by the loaded name, not by the text of edtName.
    tvDependences->Fill({{QStringLiteral("Trigger Functions"), QStringLiteral("Triggers Functions"), 2},
                         {QStringLiteral("Functions"), QStringLiteral("Functions"), 3}},
                        LoadLanguageDependencies(Connection(), SchemaName, LoadedName));
}

static const TWindowRegistration registration(bkLanguage, TWindowRole::Editor, [] { return new TFlanguage; });
