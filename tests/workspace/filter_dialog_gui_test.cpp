// The filter dialog offscreen: one page per kind, the rules between its controls, what OK
// stores and writes, and what it refuses.
#include "platform/settings/SettingsStore.h"
#include "common/uParametros.h"
#include "common/uRegistry.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uFilter.h"
#include "sql/uFilterSql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <QKeyEvent>

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Each test gets a new dialog over two pieces of shared state: the global FilterSettings, which
// Init reads and OK writes, and the settings store, which keeps the filter key. Both are reset
// before the dialog is made, so a test that wants a stored filter sets the global first and then
// calls Init.
class FilterDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Workbench::clearSettings();
        FilterSettings = TFilterSettings{};
        // Both event filters start at All, the state from which the event box test begins.
        FilterSettings.TriggerAllEvent = true;
        FilterSettings.RuleAllEvent = true;
        m_dialog = new TFfilter;
    }
    // The pointer is null if the dialog has already deleted itself, and deleting null does
    // nothing.
    void TearDown() override { delete m_dialog.data(); }

    // Looks a control up by object name and type together, so a right name with the wrong type
    // also counts as not found and is reported.
    template <typename T>
    T* child(const char* name)
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QCheckBox* box(const char* name) { return child<QCheckBox>(name); }
    QComboBox* combo(const char* name) { return child<QComboBox>(name); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
    // What the key holds now.
    static bool stored() { return SettingsStore::instance().keyExists(QStringLiteral("Tools\\filter")); }

    ScriptedPrompts m_prompts;
    QPointer<TFfilter> m_dialog;
};

TEST_F(FilterDialog, InitShowsOnlyThePageOfTheKind)
{
    // The order is the tab order: the position of a word is the page index Init must choose, so
    // "fk" at position 6 means page 6.
    const char* const words[] = {"table", "view",  "trigger", "tg_function", "function", "pk",
                                 "fk",    "index", "check",   "rule",        "domain"};
    ASSERT_EQ(m_dialog->pcFilter->count(), 11);
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Filter"));
    for (int k = 0; k < 11; ++k) {
        // One dialog serves all the kinds in turn, so Init must also hide the page shown for the
        // kind before.
        m_dialog->Init(QString::fromLatin1(words[k]));
        EXPECT_EQ(m_dialog->pageIndex(), k);
        EXPECT_EQ(m_dialog->pcFilter->currentIndex(), k);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(m_dialog->pcFilter->isTabVisible(i), i == k) << words[k] << " " << i;
    }
}

TEST_F(FilterDialog, NameBoxesFollowTheirPart)
{
    m_dialog->Init(QStringLiteral("view"));
    QComboBox* part = combo("cbPartNameView");
    QLineEdit* name = edit("edtViewName");
    QTest::keyClicks(name, QStringLiteral("Cu"));
    EXPECT_EQ(name->text(), QStringLiteral("cu")) << "names are kept in lower case";
    // A capital whose lower case is two characters long leaves the caret after it.
    name->clear();
    // The capital İ becomes an i followed by a combining dot, so three keys give four characters:
    // a, i, the dot and b. The caret must then stand at 4; a caret that moved one place per key
    // would stop at 3 and put the next letter before the b.
    for (const QString& typed : {QStringLiteral("a"), QStringLiteral(u"İ"), QStringLiteral("b")}) {
        // The event carries the letter as its text with an unknown key code, so no key on a layout
        // has to match it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(name, &key);
    }
    EXPECT_EQ(name->text(), QStringLiteral(u"ai̇b"));
    EXPECT_EQ(name->cursorPosition(), 4);
    QTest::keyClicks(name, QStringLiteral("c"));
    EXPECT_EQ(name->text(), QStringLiteral(u"ai̇bc"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Cu"));
    EXPECT_EQ(part->currentText(), QStringLiteral("Start With"));
    // Another part is chosen first, so the return to 0 after two Backspaces, one for each letter
    // of "cu", can come only from the name being emptied.
    part->setCurrentIndex(3);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(part->currentIndex(), 0) << "an emptied name goes back to <none>";
    QTest::keyClicks(name, QStringLiteral("x"));
    part->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends the
    // signal itself.
    emit part->activated(0);
    EXPECT_EQ(name->text(), QString()) << "choosing <none> clears the name";
}

TEST_F(FilterDialog, DependentControlsShowAndEnable)
{
    m_dialog->Init(QStringLiteral("table"));
    EXPECT_FALSE(combo("cbWithOidTable")->isEnabled()) << "no table of a current server has OIDs";
    EXPECT_FALSE(edit("edtRecordTableIni")->isEnabled());
    EXPECT_FALSE(child<QLabel>("lblToTable")->isEnabled());
    // Ticking the box opens both ends of the range, and the upper end already holds a value
    // although nothing was typed.
    box("cbxNumberRecordTable")->click();
    EXPECT_TRUE(edit("edtRecordTableIni")->isEnabled());
    EXPECT_TRUE(edit("edtRecordTableFim")->isEnabled());
    EXPECT_EQ(edit("edtRecordTableFim")->text(), QStringLiteral("999999999"));

    m_dialog->Init(QStringLiteral("fk"));
    // A child of a hidden dialog is never visible, so the dialog must be shown before isVisible()
    // can tell the two states apart.
    m_dialog->show();
    EXPECT_FALSE(combo("cbCheckTimeFK")->isVisible());
    // Only entry 1 brings up the check time and its label; entry 2 hides it again.
    combo("cbDeferrableFK")->setCurrentIndex(1);
    EXPECT_TRUE(combo("cbCheckTimeFK")->isVisible());
    EXPECT_TRUE(child<QLabel>("lblCheckTimeFK")->isVisible());
    combo("cbDeferrableFK")->setCurrentIndex(2);
    EXPECT_FALSE(combo("cbCheckTimeFK")->isVisible());
}

// Exactly one side may be ticked: All, or at least one event. In the first part the ticks go All,
// Insert, Insert and Delete, Delete, and with the last one gone back to All.
TEST_F(FilterDialog, EventBoxesKeepAllInStep)
{
    m_dialog->Init(QStringLiteral("trigger"));
    QCheckBox* all = box("cbxEventAllTrigger");
    EXPECT_TRUE(all->isChecked());
    box("cbxEventInsTrigger")->click();
    EXPECT_FALSE(all->isChecked());
    box("cbxEventDelTrigger")->click();
    box("cbxEventInsTrigger")->click();
    EXPECT_FALSE(all->isChecked());
    box("cbxEventDelTrigger")->click();
    EXPECT_TRUE(all->isChecked()) << "no event left means all";
    box("cbxEventUpdTrigger")->click();
    // Ticking All clears the single events, so Update goes off with this click.
    all->click();
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(box("cbxEventUpdTrigger")->isChecked());
    all->click();
    EXPECT_TRUE(all->isChecked()) << "unticking All with no event ticks it again";

    // A stored rule filter with no event at all reads as All.
    FilterSettings.RuleAllEvent = false;
    m_dialog->Init(QStringLiteral("rule"));
    EXPECT_TRUE(box("cbxAllEventRule")->isChecked());
    box("cbxSelEventRule")->click();
    EXPECT_FALSE(box("cbxAllEventRule")->isChecked());
}

// Values are set through the controls, saved with OK, then wiped from memory and loaded again,
// which checks both the global and the written key.
TEST_F(FilterDialog, OkStoresThePageAndWritesTheKey)
{
    m_dialog->Init(QStringLiteral("fk"));
    // Typing also moves the part box to entry 1, which is why FKTableRefPart is 1 below though the
    // test never sets it.
    QTest::keyClicks(edit("edtFKNameTableRef"), QStringLiteral("cust"));
    combo("cbDeleteActionFK")->setCurrentIndex(3);
    combo("cbMatchTypeFK")->setCurrentIndex(1);
    combo("cbDeferrableFK")->setCurrentIndex(1);
    combo("cbCheckTimeFK")->setCurrentIndex(2);
    // The radio button is reached as a plain widget through its property, so its exact class
    // doesn't matter. The button numbered 1 is stored as order 1.
    child<QWidget>("rgOrderByFK_1")->setProperty("checked", true);
    m_dialog->btnOk->click();

    TFilterSettings& f = FilterSettings;
    EXPECT_EQ(f.FKTableRefPart, 1);
    EXPECT_EQ(f.FKTableRefName, QStringLiteral("cust"));
    EXPECT_EQ(f.FKOnDeleteAction, 3);
    EXPECT_EQ(f.FKMatchType, 1);
    EXPECT_EQ(f.FKDeferrable, 1);
    EXPECT_EQ(f.FKCheckTime, 2);
    EXPECT_EQ(f.FKOrderBy, 1);
    EXPECT_TRUE(f.TemFiltroFK);
    ASSERT_TRUE(stored());
    // A real copy is needed because f refers to the global itself, which the next line resets.
    // After that, only the load can bring the values back.
    const TFilterSettings kept = f;
    f = TFilterSettings{};
    LoadFilterSettings();
    EXPECT_EQ(f.FKTableRefName, kept.FKTableRefName);
    EXPECT_EQ(f.FKCheckTime, 2);
    EXPECT_TRUE(f.TemFiltroFK);
}

// OK stores the page that Init chose and leaves the other kinds' filters alone. Checks and rules
// both start active, so a mix-up between the two would show.
TEST_F(FilterDialog, RestoreDefaultMakesTheFilterInactive)
{
    FilterSettings.CheckPart = 2;
    FilterSettings.CheckName = QStringLiteral("qty");
    FilterSettings.TemFiltroCheck = true;
    FilterSettings.RulePart = 1;
    FilterSettings.RuleName = QStringLiteral("odd");
    FilterSettings.TemFiltroRule = true;
    FilterSettings.tableNumberRecord = true;
    FilterSettings.tableRecordIni = 3;
    FilterSettings.tableRecordFim = 9;

    // Rules: <none> clears only the rule's own name; the Checks keep theirs.
    m_dialog->Init(QStringLiteral("rule"));
    EXPECT_EQ(edit("edtRuleName")->text(), QStringLiteral("odd"));
    combo("cbPartNameRule")->setCurrentIndex(0);
    emit combo("cbPartNameRule")->activated(0);
    m_dialog->btnOk->click();
    EXPECT_FALSE(FilterSettings.TemFiltroRule);
    EXPECT_EQ(FilterSettings.RuleName, QString());
    EXPECT_TRUE(FilterSettings.TemFiltroCheck);
    EXPECT_EQ(FilterSettings.CheckName, QStringLiteral("qty"));

    // Restore Default on the Tables page: the range stays as typed and counts for nothing.
    m_dialog = new TFfilter;
    m_dialog->Init(QStringLiteral("table"));
    EXPECT_TRUE(box("cbxNumberRecordTable")->isChecked());
    EXPECT_EQ(edit("edtRecordTableIni")->text(), QStringLiteral("3"));
    // The button changes only the controls. The stored range stays active until OK, which is
    // checked in between.
    child<QPushButton>("btnDefaultTable")->click();
    EXPECT_FALSE(box("cbxNumberRecordTable")->isChecked());
    EXPECT_FALSE(edit("edtRecordTableIni")->isEnabled());
    EXPECT_TRUE(FilterSettings.tableNumberRecord) << "nothing changes before OK";
    m_dialog->btnOk->click();
    EXPECT_FALSE(FilterSettings.tableNumberRecord);
    EXPECT_FALSE(FilterSettings.TemFiltroTable);
}

// The range must be validated before anything is stored. The fill factor is changed first as a
// probe: if OK stored values one by one until it reached the bad number, tableFillFactor would be
// 2 instead of 0.
TEST_F(FilterDialog, ARangeThatIsNotANumberChangesNothing)
{
    m_dialog->Init(QStringLiteral("table"));
    combo("cbFillFactorTable")->setCurrentIndex(2);
    box("cbxNumberRecordTable")->click();
    edit("edtRecordTableFim")->setText(QStringLiteral("12x"));
    m_prompts.expect(ScriptedPrompts::Warning, QStringLiteral("'12x' is not a valid integer value"));
    m_dialog->show();
    m_dialog->btnOk->click();
    // Nothing pending means the expected warning was really shown.
    EXPECT_EQ(m_prompts.pending(), 0);
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(FilterSettings.tableFillFactor, 0);
    EXPECT_FALSE(FilterSettings.tableNumberRecord);
    EXPECT_FALSE(FilterSettings.TemFiltroTable);
    EXPECT_FALSE(stored());

    // Blanks around the number are accepted, so " 12 " is stored as 12. The fill factor chosen
    // before the refusal is still in the dialog and is stored with it.
    edit("edtRecordTableFim")->setText(QStringLiteral(" 12 "));
    m_dialog->btnOk->click();
    EXPECT_EQ(FilterSettings.tableRecordFim, 12);
    EXPECT_EQ(FilterSettings.tableFillFactor, 2);
    EXPECT_TRUE(FilterSettings.TemFiltroTable);
    EXPECT_TRUE(stored());
}

TEST_F(FilterDialog, EscapeClosesWithoutChanges)
{
    m_dialog->Init(QStringLiteral("domain"));
    QComboBox* types = combo("cbDataTypeDomain");
    EXPECT_EQ(types->count(), 34);
    EXPECT_EQ(types->itemText(0), QStringLiteral("<none>"));
    EXPECT_EQ(types->itemText(33), QStringLiteral("varchar"));
    types->setCurrentIndex(14);
    m_dialog->show();
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    // Closing may hide the dialog or delete it, and either counts as closed; the null test comes
    // first so that a deleted dialog isn't used.
    EXPECT_TRUE(!m_dialog || !m_dialog->isVisible());
    EXPECT_EQ(FilterSettings.DomainDataType, 0);
    EXPECT_FALSE(stored());
}

} // namespace
