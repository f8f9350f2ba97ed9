/*
 * Builds a modal dialog that edits one kind of database object filter at a time and writes the
 * result to the shared FilterSettings. The constructor builds a tab for each kind, and while
 * building, records bindings that pair a control with a member of TFilterSettings. Init must
 * follow construction: it picks one tab, hides the rest and loads that page from the settings.
 * From then on edits live only in the controls, and Restore Default resets only the controls. OK
 * checks the record range, copies the page back through the same bindings, saves the settings and
 * closes. Tab position, position in m_pages and TFilterKind value are used as one and the same
 * index.
 */
#include "uFilter.h"

#include "sql/uFilterSql.h"

#include "platform/ui/Prompts.h"
#include "sql/uFuncoes.h"
#include "common/uRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// The dialog deletes itself on close, and a QPointer turns null at that moment instead of
// dangling. Test it before use.
QPointer<TFfilter> Ffilter;

namespace {

const QStringList& partItems()
{
    static const QStringList items = {QStringLiteral("<none>"),         QStringLiteral("Start With"),
                                      QStringLiteral("End With"),       QStringLiteral("Contain"),
                                      QStringLiteral("Not Start With"), QStringLiteral("Not End With"),
                                      QStringLiteral("Not Contain")};
    return items;
}

// The neutral entry comes first in this list and in the other "All" lists, since restoreDefault
// puts choices back to index 0. syncCheckTime also relies on "Yes" being index 1.
QStringList allYesNo()
{
    return {QStringLiteral("All"), QStringLiteral("Yes"), QStringLiteral("No")};
}

// Stored by position: 0 is All, 1 Immutable, 2 Stable and 3 Volatile. The function page and the
// trigger function page share the list, so a change here affects both settings.
QStringList replaceItems()
{
    return {QStringLiteral("All"), QStringLiteral("Always (Immutable)"), QStringLiteral("Within transaction (Stable)"),
            QStringLiteral("Never (Volatile)")};
}

// Ascending is index 0 and therefore the default order. For "Table" the entries read "Table name
// asc" and "Table name desc".
QStringList orderItems(const QString& object)
{
    return {object + QStringLiteral(" name asc"), object + QStringLiteral(" name desc")};
}

// Shared by the delete and update action combos, which store the position, so for example Cascade
// is kept as 3 in either setting.
QStringList fkActions()
{
    return {QStringLiteral("All"),     QStringLiteral("No Action"), QStringLiteral("Restrict"),
            QStringLiteral("Cascade"), QStringLiteral("Set Null"),  QStringLiteral("Set Default")};
}

// Lets storePage treat combos and radio groups alike through the plain QWidget pointer held in a
// ChoiceBinding. A control of another type, or a null pointer, gives 0, the same index as the
// neutral choice.
int choiceOf(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex();
    if (auto* radio = qobject_cast<TRadioGroup*>(control))
        return radio->itemIndex();
    return 0;
}

// Counterpart of choiceOf, used by loadPage and restoreDefault. An index outside the list falls
// back to the first entry: with three items, 5 or -1 selects item 0. Radio groups do the same
// check inside setItemIndex.
void setChoice(QWidget* control, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
    else if (auto* radio = qobject_cast<TRadioGroup*>(control))
        radio->setItemIndex(index);
}

// The record range as the user typed it: a whole number, or nothing stored at all.
bool readInteger(QLineEdit* edit, int& value)
{
    // The conversion fails on empty text, on trailing letters such as "12a" and on numbers too
    // large for an int. Surrounding blanks are accepted, so " 42 " gives 42, and so is a minus
    // sign. On failure value is set to 0, so callers must look at the returned flag and not at the
    // number.
    bool ok = false;
    value = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        prompts().warning(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()), edit->window());
        // Focus and selection come after the message has been shown, so the user can type a
        // replacement over the rejected text at once.
        edit->setFocus();
        edit->selectAll();
    }
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    // The buttons are created without a parent. Adding them to the layout, which is already
    // installed on this group box, makes the box their owner.
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i));
        button->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        // The button id is set to the item position, and that is what lets itemIndex and
        // setItemIndex use ids as indexes. Without an explicit id Qt would assign negative ones.
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // Starts with the first item checked, so a new group already shows its neutral choice before
    // settings are loaded.
    setItemIndex(0);
}

int TRadioGroup::itemIndex() const
{
    // checkedId gives -1 when nothing is checked, as in a group without items. Raising it to 0
    // keeps a negative index out of the settings.
    return qMax(0, m_buttons->checkedId());
}

void TRadioGroup::setItemIndex(int index)
{
    // An id without a button gives null here, and the first button is taken instead. In an empty
    // group that is null as well, and the call then does nothing.
    QAbstractButton* button = m_buttons->button(index);
    if (!button)
        button = m_buttons->button(0);
    // The button group is exclusive by default, so checking one button unchecks the previous one.
    if (button)
        button->setChecked(true);
}

// ---------------------------------------------------------------------------------------------

TFfilter::TFfilter(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ffilter"));
    setWindowTitle(QStringLiteral("Filter"));
    // The dialog must live on the heap because closing it deletes it. Code that runs after the
    // close must not use a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    pcFilter = new QTabWidget;
    pcFilter->setObjectName(QStringLiteral("pcFilter"));
    // The order of these calls fixes both the tab order and the order of m_pages. It has to match
    // the values of TFilterKind, since Init uses the kind as a tab index and storePage casts the
    // page index back to a kind. A new page therefore needs the same place in both. pcFilter must
    // already exist, because beginPage adds tabs to it.
    buildTables();
    buildViews();
    buildTriggers();
    buildTriggerFunctions();
    buildFunctions();
    buildPrimaryKeys();
    buildForeignKeys();
    buildIndexes();
    buildChecks();
    buildRules();
    buildDomains();

    btnOk = new QPushButton(QStringLiteral("&OK"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter in an edit box triggers OK. The Restore Default buttons switch autoDefault off so that
    // they do not take over this role when focused.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TFfilter::btnOkClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcFilter);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it shrinks or grows when Init changes the visible page
    // or when the check time row is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Starts a page whose form sits at the top of a vertical layout; radio groups and event boxes are
// added below the form. The Page is returned by value and exists only in the caller until endPage
// stores it.
TFfilter::Page TFfilter::beginPage(const char* name, const char* caption)
{
    Page page;
    page.sheet = new QWidget;
    page.sheet->setObjectName(QString::fromLatin1(name));
    page.layout = new QVBoxLayout(page.sheet);
    page.form = new QFormLayout;
    page.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    page.layout->addLayout(page.form);
    pcFilter->addTab(page.sheet, QString::fromLatin1(caption));
    return page;
}

// Closes the page and registers it. The bindings and page.active must be complete before this
// call, because m_pages receives a copy and later changes to the caller's Page would not reach it.
void TFfilter::endPage(Page& page, const char* defaultButton)
{
    auto* button = new QPushButton(QStringLiteral("&Restore Default"));
    button->setObjectName(QString::fromLatin1(defaultButton));
    button->setAutoDefault(false);
    // Taken before the page is appended, so it is the position the page is about to get: 0 for
    // Tables, 1 for Views. The lambda captures the number by value and looks the page up again on
    // click, so it holds no reference into the growing list.
    const int index = int(m_pages.size());
    connect(button, &QPushButton::clicked, this, [this, index] { restoreDefault(index); });
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    page.layout->addStretch(1);
    page.layout->addLayout(row);
    m_pages << page;
}

// Adds a match type combo and a name box in one row and keeps the two consistent while the user
// edits. The pointers to members tell loadPage and storePage which settings belong to this row, so
// one routine serves the name, table and function rows alike.
void TFfilter::addName(Page& page, const QString& label, const char* partName, const char* editName,
                       int TFilterSettings::*partSetting, QString TFilterSettings::*nameSetting)
{
    auto* part = new QComboBox;
    part->setObjectName(QString::fromLatin1(partName));
    part->addItems(partItems());
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(editName));
    // The limit applies to text set by code as well, so a longer stored name is cut when loadPage
    // fills the box.
    edit->setMaxLength(63);
    auto* row = new QHBoxLayout;
    row->addWidget(part);
    row->addWidget(edit, 1);
    page.form->addRow(label, row);

    // activated is emitted only for a choice made by the user, so loadPage setting the combo to 0
    // does not clear the box through this handler.
    connect(part, &QComboBox::activated, this, [edit](int index) {
        if (index == 0)
            edit->clear();
    });
    // textEdited is not emitted by setText or clear. The lower case correction below therefore
    // does not call this handler again, and loading a page leaves the stored match type alone.
    connect(edit, &QLineEdit::textEdited, this, [part, edit](const QString& text) {
        // Names are compared in lower case: the box holds lower case only.
        const QString lower = text.toLower();
        if (lower != text) {
            // The caret stays after the same character: lower case may be longer (İ -> i̇).
            const int at = int(text.left(edit->cursorPosition()).toLower().size());
            edit->setText(lower);
            // Must follow setText, which moves the caret to the end of the text.
            edit->setCursorPosition(at);
        }
        if (lower.trimmed().isEmpty())
            part->setCurrentIndex(0);
        else if (part->currentIndex() == 0)
            part->setCurrentIndex(1);
    });
    page.names << NameBinding{part, edit, partSetting, nameSetting};
}

// Adds a labelled combo to the form at the top of the page. With a null setting no binding is
// made, so the generic load, store and restore loops skip the combo and the caller has to handle
// its value.
QComboBox* TFfilter::addCombo(Page& page, const QString& label, const char* name, const QStringList& items,
                              int TFilterSettings::*setting)
{
    auto* combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    page.form->addRow(label, combo);
    if (setting)
        page.choices << ChoiceBinding{combo, setting};
    return combo;
}

TRadioGroup* TFfilter::addRadio(Page& page, const char* name, const QString& title, const QStringList& items,
                                int TFilterSettings::*setting)
{
    // Created without a parent; the page layout hands it to the sheet. It goes below the form, so
    // radio groups and event boxes appear in the order in which they are added.
    auto* group = new TRadioGroup(QString::fromLatin1(name), title, items);
    page.layout->addWidget(group);
    page.choices << ChoiceBinding{group, setting};
    return group;
}

// Binds a check box to a bool setting. The initial value does not tick the box here; it is what
// restoreDefault applies later, while the first visible state comes from loadPage.
QCheckBox* TFfilter::addFlag(Page& page, QWidget* parent, const char* name, const QString& caption,
                             bool TFilterSettings::*setting, bool initial)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    // With a null parent, or one that has no layout yet, the box is not placed and the caller must
    // add it to a layout. This is why the event group boxes get their layout before addFlag is
    // called.
    if (parent && parent->layout())
        parent->layout()->addWidget(box);
    page.flags << FlagBinding{box, setting, initial};
    return box;
}

// ---- Pages ----------------------------------------------------------------------------------

void TFfilter::buildTables()
{
    Page page = beginPage("tsTable", "Tables");
    addName(page, QStringLiteral("Name:"), "cbPartNameTable", "edtTableName", &TFilterSettings::tablePart,
            &TFilterSettings::tableName);
    // No table of a supported server has OIDs: the choice stays at All.
    cbWithOidTable = addCombo(page, QStringLiteral("With OIDs:"), "cbWithOidTable", allYesNo(), nullptr);
    // As the combo has no binding, loadPage sets it to 0 itself and storePage writes 0 to
    // tableWithOid.
    cbWithOidTable->setEnabled(false);
    addCombo(page, QStringLiteral("Default Fillfactor:"), "cbFillFactorTable", allYesNo(),
             &TFilterSettings::tableFillFactor);

    // Passed without a parent because the box goes into the range row below, next to the two
    // limits it enables.
    cbxNumberRecordTable = addFlag(page, nullptr, "cbxNumberRecordTable", QStringLiteral("Number of Records"),
                                   &TFilterSettings::tableNumberRecord, false);
    // The two range boxes have no binding either, since their text must be checked as a number
    // first. loadPage fills them and btnOkClick reads them.
    edtRecordTableIni = new QLineEdit(QStringLiteral("0"));
    edtRecordTableIni->setObjectName(QStringLiteral("edtRecordTableIni"));
    lblToTable = new QLabel(QStringLiteral("to"));
    lblToTable->setObjectName(QStringLiteral("lblToTable"));
    edtRecordTableFim = new QLineEdit(QStringLiteral("999999999"));
    edtRecordTableFim->setObjectName(QStringLiteral("edtRecordTableFim"));
    auto* range = new QHBoxLayout;
    range->addWidget(cbxNumberRecordTable);
    range->addWidget(edtRecordTableIni);
    range->addWidget(lblToTable);
    range->addWidget(edtRecordTableFim);
    page.form->addRow(range);
    // toggled also fires when code changes the tick, so the range boxes follow a load or a restore
    // as well as a click.
    connect(cbxNumberRecordTable, &QCheckBox::toggled, this, [this] { syncRecordRange(); });

    addRadio(page, "rgOrderByTable", QStringLiteral("Order by"), orderItems(QStringLiteral("Table")),
             &TFilterSettings::tableOrderBy);
    // Names the setting that records whether this page filters anything. storePage writes through
    // this pointer, so a page without it could not be stored.
    page.active = &TFilterSettings::TemFiltroTable;
    endPage(page, "btnDefaultTable");
    // Needs the check box, both edits and the label to exist, hence its place at the end.
    syncRecordRange();
}

void TFfilter::buildViews()
{
    Page page = beginPage("tsView", "Views");
    addName(page, QStringLiteral("Name:"), "cbPartNameView", "edtViewName", &TFilterSettings::viewPart,
            &TFilterSettings::viewName);
    addRadio(page, "rgOrderByView", QStringLiteral("Order by"), orderItems(QStringLiteral("View")),
             &TFilterSettings::viewOrderBy);
    page.active = &TFilterSettings::TemFiltroView;
    endPage(page, "btnDefaultView");
}

void TFfilter::buildTriggers()
{
    Page page = beginPage("tsTrigger", "Triggers");
    addName(page, QStringLiteral("Name:"), "cbPartNameTrigger", "edtTriggerName", &TFilterSettings::TriggerPart,
            &TFilterSettings::TriggerName);
    addName(page, QStringLiteral("Table Name:"), "cbPartNameTriggerTable", "edtTriggerNameTable",
            &TFilterSettings::TriggerTablePart, &TFilterSettings::TriggerTableName);
    addName(page, QStringLiteral("Function Name:"), "cbPartNameTriggerFuncName", "edtTriggerNameFunction",
            &TFilterSettings::TriggerFuncPart, &TFilterSettings::TriggerFuncName);
    addCombo(page, QStringLiteral("Type:"), "cbTypeTrigger",
             {QStringLiteral("All"), QStringLiteral("After"), QStringLiteral("Before")}, &TFilterSettings::TriggerType);
    addCombo(page, QStringLiteral("For Each:"), "cbForEachTrigger",
             {QStringLiteral("All"), QStringLiteral("Row"), QStringLiteral("Statement")},
             &TFilterSettings::TriggerForEach);
    addCombo(page, QStringLiteral("State:"), "cbStateTrigger",
             {QStringLiteral("All"), QStringLiteral("Enabled"), QStringLiteral("Disabled")},
             &TFilterSettings::TriggerState);
    auto* events = new QGroupBox(QStringLiteral("On Event"));
    events->setObjectName(QStringLiteral("gbEventTrigger"));
    events->setLayout(new QHBoxLayout);
    // "All" must be the first entry, because SyncTriggerEvents takes index 0 as the summary box
    // and treats the rest as single events. It is also the only one with an initial value of true,
    // so restoring defaults gives a consistent set without a sync call.
    m_triggerEvents << addFlag(page, events, "cbxEventAllTrigger", QStringLiteral("All"),
                               &TFilterSettings::TriggerAllEvent, true)
                    << addFlag(page, events, "cbxEventInsTrigger", QStringLiteral("Insert"),
                               &TFilterSettings::TriggerInsEvent, false)
                    << addFlag(page, events, "cbxEventUpdTrigger", QStringLiteral("Update"),
                               &TFilterSettings::TriggerUpdEvent, false)
                    << addFlag(page, events, "cbxEventDelTrigger", QStringLiteral("Delete"),
                               &TFilterSettings::TriggerDelEvent, false);
    // clicked is emitted for user actions only, so the setChecked calls inside SyncTriggerEvents
    // do not start it again.
    for (QCheckBox* box : m_triggerEvents)
        connect(box, &QCheckBox::clicked, this, [this, box] { SyncTriggerEvents(box); });
    page.layout->addWidget(events);
    addRadio(page, "rgOrderByTrigger", QStringLiteral("Order by"), orderItems(QStringLiteral("Trigger")),
             &TFilterSettings::TriggerOrderBy);
    page.active = &TFilterSettings::TemFiltroTrigger;
    endPage(page, "btnDefaultTrigger");
}

void TFfilter::buildTriggerFunctions()
{
    Page page = beginPage("tsTriggerFunc", "Trigger Functions");
    addName(page, QStringLiteral("Name:"), "cbPartNameTriggerFunc", "edtTriggerFunctionName",
            &TFilterSettings::TgFunctionPart, &TFilterSettings::TgFunctionName);
    addRadio(page, "rgReplaceMultCallTgFunction", QStringLiteral("Replace multiple calls with single on same arguments"),
             replaceItems(), &TFilterSettings::TgFunctionReplace);
    addRadio(page, "rgReturnNullInputTgFunction", QStringLiteral("Returns null on nul input"), allYesNo(),
             &TFilterSettings::TgFunctionReturnNull);
    addRadio(page, "rgExecWithPrivTgFunction", QStringLiteral("Execute with define's privileges"), allYesNo(),
             &TFilterSettings::TgFunctionExexWithPriv);
    addRadio(page, "rgOrderByTgFunction", QStringLiteral("Order by"), orderItems(QStringLiteral("Trigger Function")),
             &TFilterSettings::TgFunctionOrderBy);
    page.active = &TFilterSettings::TemFiltroTgFunction;
    endPage(page, "btnDefaultTgFunction");
}

void TFfilter::buildFunctions()
{
    Page page = beginPage("tsFunction", "Functions");
    addName(page, QStringLiteral("Name:"), "cbPartNameFunction", "edtFunctionName", &TFilterSettings::FunctionPart,
            &TFilterSettings::FunctionName);
    addRadio(page, "rgReplaceMultCallFunction", QStringLiteral("Replace multiple calls with single on same arguments"),
             replaceItems(), &TFilterSettings::FunctionReplace);
    addRadio(page, "rgReturnsFunction", QStringLiteral("Returns"),
             {QStringLiteral("All"), QStringLiteral("Single Value"), QStringLiteral("Set of Values")},
             &TFilterSettings::FunctionReturn);
    addRadio(page, "rgReturnNullInputFunction", QStringLiteral("Returns null on nul input"), allYesNo(),
             &TFilterSettings::FunctionReturnNull);
    addRadio(page, "rgExecWithPrivFunction", QStringLiteral("Execute with define's privileges"), allYesNo(),
             &TFilterSettings::FunctionExexWithPriv);
    addRadio(page, "rgOrderByFunction", QStringLiteral("Order by"), orderItems(QStringLiteral("Function")),
             &TFilterSettings::FunctionOrderBy);
    page.active = &TFilterSettings::TemFiltroFunction;
    endPage(page, "btnDefaultFunction");
}

void TFfilter::buildPrimaryKeys()
{
    Page page = beginPage("tsPK", "Primary Keys");
    addName(page, QStringLiteral("Name:"), "cbPartNamePK", "edtPKName", &TFilterSettings::PKPart,
            &TFilterSettings::PKName);
    addName(page, QStringLiteral("Table Name:"), "cbPartNamePKTable", "edtPKNameTable", &TFilterSettings::PKTablePart,
            &TFilterSettings::PKTableName);
    addCombo(page, QStringLiteral("Default Fillfactor:"), "cbFillFactorPK", allYesNo(), &TFilterSettings::PKFillFactor);
    addRadio(page, "rgOrderByPK", QStringLiteral("Order by"), orderItems(QStringLiteral("Primary Key")),
             &TFilterSettings::PKOrderBy);
    page.active = &TFilterSettings::TemFiltroPK;
    endPage(page, "btnDefaultPK");
}

void TFfilter::buildForeignKeys()
{
    Page page = beginPage("tsFK", "Foreign Keys");
    addName(page, QStringLiteral("Name:"), "cbPartNameFK", "edtFKName", &TFilterSettings::FKPart,
            &TFilterSettings::FKName);
    addName(page, QStringLiteral("Table:"), "cbPartNameFKTable", "edtFKNameTable", &TFilterSettings::FKTablePart,
            &TFilterSettings::FKTableName);
    addName(page, QStringLiteral("Table Reference:"), "cbPartNameFKTableRef", "edtFKNameTableRef",
            &TFilterSettings::FKTableRefPart, &TFilterSettings::FKTableRefName);
    addCombo(page, QStringLiteral("On Delete Action:"), "cbDeleteActionFK", fkActions(),
             &TFilterSettings::FKOnDeleteAction);
    addCombo(page, QStringLiteral("On Update Action:"), "cbUpdateActionFK", fkActions(),
             &TFilterSettings::FKOnUpdateAction);
    addCombo(page, QStringLiteral("Match Type:"), "cbMatchTypeFK",
             {QStringLiteral("All"), QStringLiteral("Simple"), QStringLiteral("Full")}, &TFilterSettings::FKMatchType);
    // The pointer is kept because this choice decides whether the check time row below is visible.
    cbDeferrableFK = addCombo(page, QStringLiteral("Deferrable:"), "cbDeferrableFK", allYesNo(),
                              &TFilterSettings::FKDeferrable);
    // The row is put together by hand instead of with addCombo, since the label has to be
    // reachable in order to be hidden together with its combo. The binding is then added
    // separately so that the value still loads and stores.
    lblCheckTimeFK = new QLabel(QStringLiteral("Check Time:"));
    lblCheckTimeFK->setObjectName(QStringLiteral("lblCheckTimeFK"));
    cbCheckTimeFK = new QComboBox;
    cbCheckTimeFK->setObjectName(QStringLiteral("cbCheckTimeFK"));
    cbCheckTimeFK->addItems({QStringLiteral("All"), QStringLiteral("Deferred"), QStringLiteral("Immediate")});
    page.form->addRow(lblCheckTimeFK, cbCheckTimeFK);
    page.choices << ChoiceBinding{cbCheckTimeFK, &TFilterSettings::FKCheckTime};
    // currentIndexChanged also reports changes made by code. restoreDefault can therefore hide the
    // row simply by setting Deferrable back to 0.
    connect(cbDeferrableFK, &QComboBox::currentIndexChanged, this, [this] { syncCheckTime(); });
    addRadio(page, "rgOrderByFK", QStringLiteral("Order by"), orderItems(QStringLiteral("Foreign Key")),
             &TFilterSettings::FKOrderBy);
    page.active = &TFilterSettings::TemFiltroFK;
    endPage(page, "btnDefaultFK");
    syncCheckTime();
}

void TFfilter::buildIndexes()
{
    Page page = beginPage("tsIndex", "Indexes");
    addName(page, QStringLiteral("Name:"), "cbPartNameIdx", "edtIdxName", &TFilterSettings::IdxPart,
            &TFilterSettings::IdxName);
    addName(page, QStringLiteral("Table Name:"), "cbPartNameIdxTable", "edtIdxNameTable",
            &TFilterSettings::IdxTablePart, &TFilterSettings::IdxTableName);
    addRadio(page, "rgOrderByIndex", QStringLiteral("Order by"), orderItems(QStringLiteral("Index")),
             &TFilterSettings::IdxOrderBy);
    page.active = &TFilterSettings::TemFiltroIndex;
    endPage(page, "btnDefaultIndex");
}

void TFfilter::buildChecks()
{
    Page page = beginPage("tsCheck", "Checks");
    addName(page, QStringLiteral("Name:"), "cbPartNameCheck", "edtCheckName", &TFilterSettings::CheckPart,
            &TFilterSettings::CheckName);
    addName(page, QStringLiteral("Table Name:"), "cbPartNameCheckTable", "edtCheckNameTable",
            &TFilterSettings::CheckTablePart, &TFilterSettings::CheckTableName);
    addRadio(page, "rgOrderByCheck", QStringLiteral("Order by"), orderItems(QStringLiteral("Check")),
             &TFilterSettings::CheckOrderBy);
    page.active = &TFilterSettings::TemFiltroCheck;
    endPage(page, "btnDefaultCheck");
}

void TFfilter::buildRules()
{
    Page page = beginPage("tsRule", "Rules");
    addName(page, QStringLiteral("Name:"), "cbPartNameRule", "edtRuleName", &TFilterSettings::RulePart,
            &TFilterSettings::RuleName);
    addName(page, QStringLiteral("Table/View Name:"), "cbPartNameRuleTable", "edtRuleNameTable",
            &TFilterSettings::RuleTablePart, &TFilterSettings::RuleTableName);
    auto* events = new QGroupBox(QStringLiteral("On Event"));
    events->setObjectName(QStringLiteral("gbEventRule"));
    events->setLayout(new QHBoxLayout);
    // Same arrangement as for triggers, with "All" at index 0 for SyncRuleEvents, but with Select
    // as a further event.
    m_ruleEvents << addFlag(page, events, "cbxAllEventRule", QStringLiteral("All"), &TFilterSettings::RuleAllEvent, true)
                 << addFlag(page, events, "cbxUpdEventRule", QStringLiteral("Update"), &TFilterSettings::RuleUpdEvent,
                            false)
                 << addFlag(page, events, "cbxInsEventRule", QStringLiteral("Insert"), &TFilterSettings::RuleInsEvent,
                            false)
                 << addFlag(page, events, "cbxDelEventRule", QStringLiteral("Delete"), &TFilterSettings::RuleDelEvent,
                            false)
                 << addFlag(page, events, "cbxSelEventRule", QStringLiteral("Select"), &TFilterSettings::RuleSelEvent,
                            false);
    for (QCheckBox* box : m_ruleEvents)
        connect(box, &QCheckBox::clicked, this, [this, box] { SyncRuleEvents(box); });
    page.layout->addWidget(events);
    // A second form is needed to place Instead below the event box. addCombo would put it in the
    // top form, so the combo and its binding are created here directly.
    auto* form = new QFormLayout;
    page.layout->addLayout(form);
    auto* instead = new QComboBox;
    instead->setObjectName(QStringLiteral("cbInsteadRule"));
    instead->addItems(allYesNo());
    form->addRow(QStringLiteral("Instead:"), instead);
    page.choices << ChoiceBinding{instead, &TFilterSettings::RuleInstead};
    addRadio(page, "rgOrderByRule", QStringLiteral("Order by"), orderItems(QStringLiteral("Rule")),
             &TFilterSettings::RuleOrderBy);
    page.active = &TFilterSettings::TemFiltroRule;
    endPage(page, "btnDefaultRule");
}

void TFfilter::buildDomains()
{
    Page page = beginPage("tsDomain", "Domains");
    addName(page, QStringLiteral("Name:"), "cbPartNameDomain", "edtDomainName", &TFilterSettings::DomainPart,
            &TFilterSettings::DomainName);
    // The list is filled until GetTypeNameByIndex returns an empty name, so a gap would end it
    // early. Combo position and type index are equal, which lets DomainDataType be stored as a
    // plain index.
    QStringList types;
    for (int i = 0; !GetTypeNameByIndex(i).isEmpty(); ++i)
        types << GetTypeNameByIndex(i);
    addCombo(page, QStringLiteral("Data Type:"), "cbDataTypeDomain", types, &TFilterSettings::DomainDataType);
    addCombo(page, QStringLiteral("Not Null:"), "cbNotNullDomain", allYesNo(), &TFilterSettings::DomainNotNull);
    addRadio(page, "rgOrderByDomain", QStringLiteral("Order by"), orderItems(QStringLiteral("Domain")),
             &TFilterSettings::DomainOrderBy);
    page.active = &TFilterSettings::TemFiltroDomain;
    endPage(page, "btnDefaultDomain");
}

// ---- Behaviour ------------------------------------------------------------------------------

void TFfilter::Init(const QString& kindWord)
{
    m_page = FilterKindOfWord(kindWord);
    for (int i = 0; i < pcFilter->count(); ++i) {
        pcFilter->setTabVisible(i, i == m_page);
        // The dialog takes the size of the one page it shows.
        const auto policy = i == m_page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        // A stacked widget normally asks for the size of its largest page, even a hidden one.
        // Pages with an Ignored policy do not count, so with the fixed size constraint only the
        // chosen page determines the dialog size.
        pcFilter->widget(i)->setSizePolicy(policy, policy);
    }
    // A negative kind leaves all tabs hidden and loads nothing. btnOkClick makes the same test and
    // then closes without storing.
    if (m_page < 0)
        return;
    pcFilter->setCurrentIndex(m_page);
    loadPage(m_page);
}

// Copies settings to controls through the bindings, then handles what the bindings cannot express
// for tables, triggers, rules and foreign keys.
void TFfilter::loadPage(int index)
{
    const Page& page = m_pages.at(index);
    const TFilterSettings& f = FilterSettings;
    for (const NameBinding& n : page.names) {
        // Clamps a stored value to the list instead of resetting it: with seven entries 9 becomes
        // 6 and -1 becomes 0. This differs from setChoice, where 9 would give 0.
        n.part->setCurrentIndex(qBound(0, f.*n.partSetting, int(partItems().size()) - 1));
        n.edit->setText(f.*n.nameSetting);
    }
    for (const ChoiceBinding& c : page.choices)
        setChoice(c.control, f.*c.setting);
    for (const FlagBinding& b : page.flags)
        b.box->setChecked(f.*b.setting);
    if (index == fkTable) {
        cbWithOidTable->setCurrentIndex(0);
        edtRecordTableIni->setText(QString::number(f.tableRecordIni));
        // A range never set (both ends 0, as before the first OK) shows the initial range.
        const bool neverSet = !f.tableNumberRecord && f.tableRecordIni == 0 && f.tableRecordFim == 0;
        // With the box unticked and both limits 0, the upper limit shows 999999999. If the box was
        // ticked, a stored range of 0 to 0 is shown as it is.
        edtRecordTableFim->setText(neverSet ? QStringLiteral("999999999") : QString::number(f.tableRecordFim));
        // Called directly because setChecked emits no toggled signal when the tick does not
        // change.
        syncRecordRange();
    }
    // An event list with nothing ticked means every event: show it as All.
    if (index == fkTrigger && !m_triggerEvents.isEmpty())
        SyncTriggerEvents(nullptr);
    // Null stands for no clicked box, so the single events decide. If All and Insert were both
    // stored as ticked, All is unticked here.
    if (index == fkRule && !m_ruleEvents.isEmpty())
        SyncRuleEvents(nullptr);
    // Loading the same Deferrable index again emits no change signal, so the visibility of the row
    // is set explicitly.
    if (index == fkFK)
        syncCheckTime();
}

// Resets the controls of one page and leaves FilterSettings alone. The stored filter changes only
// if the user then presses OK.
void TFfilter::restoreDefault(int index)
{
    const Page& page = m_pages.at(index);
    for (const NameBinding& n : page.names) {
        n.part->setCurrentIndex(0);
        n.edit->clear();
    }
    for (const ChoiceBinding& c : page.choices)
        setChoice(c.control, 0);
    for (const FlagBinding& b : page.flags)
        b.box->setChecked(b.initial);
    if (index == fkTable)
        syncRecordRange();
}

// Copies the controls of one page to FilterSettings; filters of the other kinds keep their values.
// Saving is left to btnOkClick.
void TFfilter::storePage(int index)
{
    const Page& page = m_pages.at(index);
    TFilterSettings& f = FilterSettings;
    for (const NameBinding& n : page.names) {
        f.*n.partSetting = n.part->currentIndex();
        f.*n.nameSetting = n.edit->text();
    }
    for (const ChoiceBinding& c : page.choices)
        f.*c.setting = choiceOf(c.control);
    for (const FlagBinding& b : page.flags)
        f.*b.setting = b.box->isChecked();
    if (index == fkTable)
        f.tableWithOid = 0;
    // Has to come last, because FilterNarrows works on the settings that were just written. Run
    // earlier, it would judge the previous filter.
    f.*page.active = FilterNarrows(TFilterKind(index), f);
}

void TFfilter::btnOkClick()
{
    if (m_page < 0) {
        accept();
        return;
    }
    // The range is read before anything is stored: a range that is not a number changes
    // nothing and keeps the dialog open.
    if (m_page == fkTable) {
        int first = 0;
        int last = 0;
        // The second box is read only if the first is valid, so the user gets one message at a
        // time.
        if (!readInteger(edtRecordTableIni, first) || !readInteger(edtRecordTableFim, last))
            return;
        // Stored before storePage runs, so that the new range is in place when FilterNarrows is
        // given the settings.
        FilterSettings.tableRecordIni = first;
        FilterSettings.tableRecordFim = last;
    }
    storePage(m_page);
    SaveFilterSettings();
    accept();
}

// Keeps All ticked exactly when no single event is. Ticking All clears the others; otherwise All
// is recalculated. Ticking Insert unticks All, and unticking Insert again brings it back.
// Unticking All while nothing else is ticked has no lasting effect, since it is ticked again at
// once. The list must not be empty.
void TFfilter::SyncTriggerEvents(QCheckBox* clicked)
{
    QCheckBox* all = m_triggerEvents.at(0);
    if (clicked == all && all->isChecked()) {
        for (int i = 1; i < m_triggerEvents.size(); ++i)
            m_triggerEvents.at(i)->setChecked(false);
        return;
    }
    bool any = false;
    for (int i = 1; i < m_triggerEvents.size(); ++i)
        any = any || m_triggerEvents.at(i)->isChecked();
    all->setChecked(!any);
}

// Follows the same rule as SyncTriggerEvents for the four rule events. Ticking all four of them
// does not turn them into All: they stay ticked and All stays off.
void TFfilter::SyncRuleEvents(QCheckBox* clicked)
{
    QCheckBox* all = m_ruleEvents.at(0);
    if (clicked == all && all->isChecked()) {
        for (int i = 1; i < m_ruleEvents.size(); ++i)
            m_ruleEvents.at(i)->setChecked(false);
        return;
    }
    bool any = false;
    for (int i = 1; i < m_ruleEvents.size(); ++i)
        any = any || m_ruleEvents.at(i)->isChecked();
    all->setChecked(!any);
}

// Enables the two limits and the word between them only while the record count box is ticked. The
// texts are kept when disabled, so ticking the box again brings back the same numbers.
void TFfilter::syncRecordRange()
{
    const bool on = cbxNumberRecordTable && cbxNumberRecordTable->isChecked();
    edtRecordTableIni->setEnabled(on);
    lblToTable->setEnabled(on);
    edtRecordTableFim->setEnabled(on);
}

void TFfilter::syncCheckTime()
{
    // Index 1 is "Yes" in allYesNo, so the row is hidden for both All and No. Hiding it does not
    // reset the combo, and storePage still writes its index.
    const bool shown = cbDeferrableFK && cbDeferrableFK->currentIndex() == 1;
    lblCheckTimeFK->setVisible(shown);
    cbCheckTimeFK->setVisible(shown);
}
