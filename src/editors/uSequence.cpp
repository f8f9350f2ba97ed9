/*
 * Edits a sequence whose numbers are kept as text from the input boxes to the model, with a
 * validator holding the typed ones within 64 bits. New sequences start from newSequence; existing
 * ones turn the start box into the next value. Whether the sequence is temporary travels in
 * Target, which loading and the dependency query use, so CommitTarget has to renew it after a
 * compile.
 */
#include "uSequence.h"

#include "common/uParametros.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// A whole number the server's bigint holds, optionally negative; typed or pasted.
class TInt64Validator : public QValidator
{
public:
    using QValidator::QValidator;
    // An empty box or a lone minus is Intermediate, so that typing can go on. 9223372036854775807
    // is accepted, while 9223372036854775808 overflows toLongLong and is refused at the keystroke
    // that would make it.
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty() || input == QLatin1String("-"))
            return Intermediate;
        // isDigit also accepts digits of other scripts, hence the limit of 127. A minus passes
        // only in front: -12 is let through, 1-2 is not.
        for (int k = 0; k < input.size(); ++k)
            if (!input.at(k).isDigit() || input.at(k).unicode() > 127)
                if (k != 0 || input.at(k) != QLatin1Char('-'))
                    return Invalid;
        bool ok = false;
        input.toLongLong(&ok);
        return ok ? Acceptable : Invalid;
    }
};

// The name starts as the configured prefix, to be completed by the user. The maximum is left
// unset, unlike the minimum, start, increment and cache, which are each proposed as 1.
TSequenceModel newSequence(const TEditorTarget& target)
{
    TSequenceModel m;
    m.schema = target.schema;
    m.name = NamePrefixes.PrefixSequence;
    m.start = QStringLiteral("1");
    m.increment = QStringLiteral("1");
    m.minValue = QStringLiteral("1");
    m.cache = QStringLiteral("1");
    return m;
}

} // namespace

TEditorModelDef<TSequenceModel> SequenceModelDef()
{
    return {[](PgConnection& connection, const TEditorTarget& target) {
                // The temporary flag goes along because a temporary sequence lives in the
                // session's own schema and may share its name with one in target.schema.
                return LoadSequence(connection, target.schema, target.name, target.temporary);
            },
            BuildSequenceScript, BuildSequenceDDL, SequenceCommentOn, newSequence};
}

TFsequence::TFsequence() : TFobjectEditorOf(bkSequence, SequenceModelDef())
{
    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    auto edit = [properties](const char* name, bool numeric) {
        auto* e = new QLineEdit(properties);
        e->setObjectName(QString::fromLatin1(name));
        if (numeric) {
            e->setAlignment(Qt::AlignRight);
            // The line edit owns its validator and deletes it with itself.
            e->setValidator(new TInt64Validator(e));
        }
        return e;
    };
    auto box = [properties](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, properties);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edtName = edit("edtName", false);
    edtName->setMaxLength(64);
    cbxTemporary = box("cbxTemporary", QStringLiteral("Temporary"));
    edtStartValue = edit("edtStartValue", true);
    lblStartValue = new QLabel(QStringLiteral("Start Value:"), properties);
    lblStartValue->setObjectName(QStringLiteral("lblStartValue"));
    edtIncrement = edit("edtIncrement", true);
    cbxCycle = box("cbxCycle", QStringLiteral("Cycle"));
    edtMinValue = edit("edtMinValue", true);
    edtMaxValue = edit("edtMaxValue", true);
    edtCache = edit("edtCache", true);
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QString(), cbxTemporary);
    form->addRow(lblStartValue, edtStartValue);
    form->addRow(QStringLiteral("Increment:"), edtIncrement);
    form->addRow(QString(), cbxCycle);
    form->addRow(QStringLiteral("Min Value:"), edtMinValue);
    form->addRow(QStringLiteral("Max Value:"), edtMaxValue);
    form->addRow(QStringLiteral("Cache:"), edtCache);
    AddPage(properties, QStringLiteral("Properties"));

    auto* dependencies = new QWidget;
    dependencies->setObjectName(QStringLiteral("tsDependencies"));
    tvDependences = new TDependencyTree(QStringLiteral("tvDependences"), dependencies);
    auto* layout = new QVBoxLayout(dependencies);
    layout->addWidget(tvDependences);
    AddPage(dependencies, QStringLiteral("Dependencies"), true, TPageLoad::FirstVisit, [this] { FillDependencies(); });
    AddDescriptionPage();
    AddDDLPage();
    AddPermissionsPage(TPermissionObject::Sequence);

    bind(edtName, &TSequenceModel::name);
    bind(cbxTemporary, &TSequenceModel::temporary);
    bind(edtStartValue, &TSequenceModel::start);
    bind(edtIncrement, &TSequenceModel::increment);
    bind(cbxCycle, &TSequenceModel::cycle);
    bind(edtMinValue, &TSequenceModel::minValue);
    bind(edtMaxValue, &TSequenceModel::maxValue);
    bind(edtCache, &TSequenceModel::cache);
}

// The base runs first, since it fills Loaded, whose canRead is used below. The start box now
// stands for the position of the sequence, hence the other label.
void TFsequence::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    lblStartValue->setText(QStringLiteral("Next Value:"));
    cbxTemporary->setEnabled(false);
    // Where a sequence stands is known only to a login that may read it.
    edtStartValue->setEnabled(Loaded.canRead);
}

void TFsequence::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    edtName->setFocus();
}

// Target then describes the sequence just written. Without the flag, a sequence created as
// temporary would next be looked up as an ordinary one.
void TFsequence::CommitTarget()
{
    TFobjectEditorOf::CommitTarget();
    Target.temporary = Inputs().temporary;
}

void TFsequence::FillDependencies()
{
    // The first text of a root is the key its rows refer to, the second its title.
    tvDependences->FillNested({{QStringLiteral("Tables"), QStringLiteral("Tables"), 1},
                               {QStringLiteral("Views"), QStringLiteral("Views"), 2}},
                              LoadSequenceDependencies(Connection(), SchemaName, LoadedName, Target.temporary), 0);
}

static const TWindowRegistration registration(bkSequence, TWindowRole::Editor, [] { return new TFsequence; });
