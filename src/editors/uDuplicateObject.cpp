/*
 * Offers one dialog class for duplicating nine kinds of database object, with a table row per kind
 * supplying the window class, captions and options. The rows become dialog definitions that are
 * registered at program start. InitDialog loads the source object and must succeed before anything
 * else is used, since both the DDL page and Compile build their SQL from m_source and the current
 * inputs. Compile checks the name, builds the statements and applies them.
 */
#include "uDuplicateObject.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Fields are filled by position in kRows, so their order must match the rows there. Plain C
// strings let the table be ready before any dynamic initialisation, which matters because the
// registration below reads it at start-up.
struct Row
{
    TBrowserKind kind;
    const char* cls;
    const char* caption;
    const char* label;
    const char* input;
    const char* message;
    bool schema;
};

// The last value tells whether the copy can go to another schema. It is false for schemas and
// languages, whose dialogs get no schema combo.
const Row kRows[] = {
    {bkTable, "TFduplicateTable", "Duplicate Table", "New Table Name:", "edtTableName", "Enter the table name !", true},
    {bkView, "TFduplicateView", "Duplicate View", "New View Name:", "edtViewName", "Enter the view name !", true},
    {bkSequence, "TFduplicateSequence", "Duplicate Sequence", "New Sequence:", "edtSequenceName",
     "Enter the sequence name !", true},
    {bkSchema, "TFduplicateSchema", "Duplicate Schema", "Schema:", "edtSchemaName", "Enter the schema name !", false},
    {bkFunction, "TFduplicateFunction", "Duplicate Function", "New Function:", "edtFunctionName",
     "Enter the function name!", true},
    {bkTgFunction, "TFduplicateTriggerFunc", "Duplicate Trigger Function", "New Trigger Func.:",
     "edtTriggerFuncName", "Enter the trigger function name !", true},
    {bkCompType, "TFduplicateCompType", "Duplicate Composite Type", "New Comp. Type:", "edtCompTypeName",
     "Enter the composite type name !", true},
    {bkDomain, "TFduplicateDomain", "Duplicate Domain", "New Domain:", "edtDomainName", "Enter the domain name !",
     true},
    {bkLanguage, "TFduplicateLanguage", "Duplicate Language", "Language:", "edtLanguageName",
     "Enter the language name !", false},
};

const QList<TDuplicateDialogDef>& defs()
{
    // Built on first use and kept for the whole run, so the registration can call it during static
    // initialisation, and pointers into the list stay valid because it never changes afterwards.
    // The last field, copyData, is true for tables alone.
    static const QList<TDuplicateDialogDef> d = [] {
        QList<TDuplicateDialogDef> list;
        for (const Row& r : kRows)
            list << TDuplicateDialogDef{r.kind,
                                        QString::fromLatin1(r.cls),
                                        QString::fromLatin1(r.caption),
                                        QString::fromLatin1(r.label),
                                        QString::fromLatin1(r.input),
                                        QString::fromLatin1(r.message),
                                        r.schema,
                                        r.kind == bkTable};
        return list;
    }();
    return d;
}

// The variable exists for its initialiser, which registers a dialog for each definition at
// start-up.
const bool registered = RegisterDialogs<TFduplicateObject>(defs(), TWindowRole::Duplicate);

} // namespace

const TDuplicateDialogDef* DuplicateDialogDef(TBrowserKind kind)
{
    return DialogDefOf(defs(), kind);
}

TFduplicateObject::TFduplicateObject(const TDuplicateDialogDef& def)
    : TFobjectDialog(def.kind, def.windowClass), m_def(def)
{
    setWindowTitle(def.caption);
    resize(520, 340);

    pcProperties = new QTabWidget(this);
    pcProperties->setObjectName(QStringLiteral("pcProperties"));
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    auto* form = new QFormLayout(properties);
    // Kinds without a target schema leave cbSchema null, and kinds other than tables leave
    // cbxCopyData null. InitDialog and Inputs test the pointers for that reason.
    if (def.targetSchema) {
        cbSchema = new QComboBox(properties);
        cbSchema->setObjectName(QStringLiteral("cbSchema"));
        form->addRow(QStringLiteral("Schema:"), cbSchema);
    }
    edtName = new QLineEdit(properties);
    edtName->setObjectName(def.nameInput);
    edtName->setMaxLength(64);
    form->addRow(def.label, edtName);
    if (def.copyData) {
        auto* options = new QGroupBox(QStringLiteral("Options"), properties);
        options->setObjectName(QStringLiteral("gbOptions"));
        cbxCopyData = new QCheckBox(QStringLiteral("Copy Data"), options);
        cbxCopyData->setObjectName(QStringLiteral("cbxCopyData"));
        auto* box = new QVBoxLayout(options);
        box->addWidget(cbxCopyData);
        form->addRow(options);
    }
    pcProperties->addTab(properties, QStringLiteral("Properties"));

    auto* ddl = new QWidget;
    ddl->setObjectName(QStringLiteral("tsDDL"));
    smDDL = new QsciScintilla(ddl);
    smDDL->setObjectName(QStringLiteral("smDDL"));
    smDDL->setReadOnly(true);
    smDDL->setMarginType(0, QsciScintilla::NumberMargin);
    smDDL->setMarginWidth(0, QStringLiteral("0000"));
    auto* ddlLayout = new QVBoxLayout(ddl);
    ddlLayout->addWidget(smDDL);
    m_ddlPage = pcProperties->addTab(ddl, QStringLiteral("DDL"));
    ssqlSyn = new SqlHighlighter(this);
    ssqlSyn->setObjectName(QStringLiteral("ssqlSyn"));

    btnCompile = new QPushButton(QStringLiteral("&Compile"), this);
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnClose = new QPushButton(QStringLiteral("C&lose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCompile->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCompile);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcProperties);
    layout->addLayout(buttons);

    connect(pcProperties, &QTabWidget::currentChanged, this, [this](int page) {
        // The DDL is built anew at each visit to the page, so it follows the name, schema and
        // options as they stand then.
        if (page == m_ddlPage)
            smDDL->setText(BuildDuplicateDDL(m_source, Inputs()));
    });
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFduplicateObject::~TFduplicateObject() = default;

// Returns false after a warning when the source object is gone or the server reports an error; the
// name is then left unset.
bool TFduplicateObject::InitDialog()
{
    ApplyEditorSettings(smDDL, ssqlSyn, false);
    try {
        m_source = LoadDuplicateSource(*Connection(), m_def.kind, Target);
        if (cbSchema) {
            cbSchema->addItems(LoadTargetSchemas(*Connection()));
            // The source's own schema may be missing from the list, and it is added so that the
            // combo can start on it. With app and public listed and a source in audit, audit is
            // appended at index 2 and selected.
            if (cbSchema->findText(Target.schema) < 0)
                cbSchema->addItem(Target.schema);
            cbSchema->setCurrentIndex(cbSchema->findText(Target.schema));
        }
    } catch (const TObjectNotFound&) {
        prompts().warning(TObjectNotFound::message(), this);
        return false;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return false;
    }
    // Suggests a name that differs from the source's: orders becomes new_orders. The edit's limit
    // of 64 characters applies here too, so a source name of 63 characters gives 67 and is cut to
    // 64.
    edtName->setText(QStringLiteral("new_") + m_source.name);
    edtName->setFocus();
    return true;
}

TDuplicateInputs TFduplicateObject::Inputs() const
{
    TDuplicateInputs in;
    // Without a combo the target's own schema is passed on, so the builders get a value in both
    // cases.
    in.targetSchema = cbSchema ? cbSchema->currentText() : Target.schema;
    in.name = edtName->text();
    in.copyData = cbxCopyData && cbxCopyData->isChecked();
    return in;
}

bool TFduplicateObject::btnCompileClick()
{
    const TDuplicateInputs in = Inputs();
    // Blanks alone count as empty, but a name that passes is used as typed, without trimming.
    if (in.name.trimmed().isEmpty()) {
        prompts().warning(m_def.emptyMessage, this);
        return false;
    }
    if (NameTooLong(in.name)) {
        prompts().warning(NameTooLongMessage(), this);
        return false;
    }
    try {
        // A refusal by the builder arrives as an exception before the assignment, so Statements
        // keeps its earlier content and nothing is applied.
        Statements = BuildDuplicateScript(m_source, in);
    } catch (const TCompileRefusal& e) {
        prompts().warning(e.message(), this);
        return false;
    }
    // Reached once the name and the script have passed; the result tells the caller whether
    // applying succeeded.
    return ApplyScript();
}
