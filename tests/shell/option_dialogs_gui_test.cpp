// The option dialogs offscreen: what they show from the settings and what their buttons write,
// read back from the settings file.
#include "platform/settings/SettingsStore.h"
#include "shell/ColorCombo.h"
#include "shell/uEditor.h"
#include "common/uFuncoesEditor.h"
#include "shell/uEditorColor.h"
#include "shell/uGeneral.h"
#include "shell/uKorvalde.h"
#include "shell/uNomenclature.h"
#include "shell/uNomenclatureTrigger.h"
#include "common/uParametros.h"
#include "common/uRegistry.h"
#include "shell/uReorderTabs.h"
#include "support/ModalHelper.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The variables as a first start has them, then what the settings file holds.
void reloadFromSettings()
{
    // The variables are emptied before loading, so a later check cannot pass on a value that was
    // still in memory and never reached the file.
    EditorColorSettings = {};
    EditorOptions = {};
    NamePrefixes = {};
    GeneralOptions = {};
    ObjectTabOrder = {};
    LoadAllSettings();
}

// What the settings file on disk holds (key "Tools\\editor", value name).
QString stored(const QString& key, const QString& name)
{
    // Pending writes are flushed first, then a second store is opened on the same file, so the
    // answer comes from the file and not from the store the program is using.
    SettingsStore::instance().sync();
    return SettingsStore(SettingsStore::instance().fileName()).readString(key, name);
}

} // namespace

TEST(OptionDialogs, ColorTogglesShowWhatTheEditorsDecode)
{
    struct Case { const char* stored; const char* shown; const char* written; };
    const Case cases[] = {
        {"BI", "BI", "bi"},
        {"ib", "", ""},
        {"u", "U", "u"},
        {"bius", "BIUS", "bius"},
        {" ", "", ""},
        {"", "", ""},
    };
    Workbench wb(Workbench::Hidden);
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        EditorColorSettings = {};
        EditorColorSettings.KeyStyle = QString::fromLatin1(c.stored);
        // Stored as a number, yet the combo shows it as clRed, and OK saves that name in place of
        // the number.
        EditorColorSettings.KeyForeColor = QStringLiteral("$000000FF");
        TFeditorColor* d = TFeditorColor::Open();
        QString shown;
        // The toggles are read in a fixed order and their captions joined, so the result can be
        // compared directly with the shown column.
        for (const char* t : {"sbNegrito", "sbItalic", "sbUnderline", "sbStrike"})
            if (d->styleToggle(QString::fromLatin1(t), QStringLiteral("Key"))->isChecked())
                shown += d->styleToggle(QString::fromLatin1(t), QStringLiteral("Key"))->text();
        EXPECT_EQ(shown.toStdString(), c.shown) << c.stored;
        EXPECT_EQ(d->sample(QStringLiteral("Key"))->font().bold(), shown.contains(QLatin1Char('B')));
        EXPECT_EQ(d->foregroundCombo(QStringLiteral("Key"))->colorText(), QStringLiteral("clRed"));
        // The background was left unset by the reset above, and an unset colour shows as clNone.
        EXPECT_EQ(d->backgroundCombo(QStringLiteral("Key"))->colorText(), QStringLiteral("clNone"));
        d->btnOk->click();
        // The old dialog must be gone before the next round opens one for its own values.
        EXPECT_TRUE(waitUntil([] { return !FeditorColor; }));
        EXPECT_EQ(stored(QStringLiteral("Tools\\editor_color"), QStringLiteral("KeyStyle")).toStdString(), c.written) << c.stored;
        reloadFromSettings();
        EXPECT_EQ(EditorColorSettings.KeyStyle.toStdString(), c.written);
        EXPECT_EQ(EditorColorSettings.KeyForeColor, QStringLiteral("clRed"));
    }
}

TEST(OptionDialogs, ColorDefaultThenOkLeavesNoColourAndNoStyle)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    // These values are set in memory and not saved, so the dialog has to take them from the
    // variables.
    EditorColorSettings.CommentBackColor = QStringLiteral("clYellow");
    EditorColorSettings.CommentStyle = QStringLiteral("b");
    EditorColorSettings.TableForeColor = QStringLiteral("$00804020");
    EditorColorSettings.NumberForeColor = QStringLiteral("clWindowText");
    TFeditorColor* d = TFeditorColor::Open();
    EXPECT_EQ(d->foregroundCombo(QStringLiteral("Tables"))->colorText(), QStringLiteral("$00804020"));
    EXPECT_EQ(d->foregroundCombo(QStringLiteral("Number"))->colorText(), QStringLiteral("clWindowText"));
    d->btnDefault->click();
    // Default writes to the file at once, before OK is clicked.
    EXPECT_EQ(stored(QStringLiteral("Tools\\editor_color"), QStringLiteral("CommentBackColor")), QStringLiteral("clNone"));
    // OK after Default must not bring the old colours back, so Default has to reset the dialog's
    // own fields as well as the file.
    d->btnOk->click();
    reloadFromSettings();
    EXPECT_EQ(EditorColorSettings.CommentBackColor, QStringLiteral("clNone"));
    EXPECT_EQ(EditorColorSettings.TableForeColor, QStringLiteral("clNone"));
    EXPECT_EQ(EditorColorSettings.CommentStyle, QString());
    EXPECT_EQ(EditorColorSettings.SymbolStyle, QString());
}

TEST(OptionDialogs, EditorOptionsChangeNothingUnlessAllIsValid)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    EditorOptions.FontSize = 11;
    EditorOptions.LimitRowStatement = 250;
    EditorOptions.Delimiter = QStringLiteral("/");
    EditorOptions.KeywordsCase = QStringLiteral("Lowercase");
    // Saved so that the file holds a known delimiter; the check after the refused OK compares
    // against it.
    SaveEditorOptions();
    TFeditor* d = TFeditor::Open();
    EXPECT_EQ(d->cbSizeFont->currentText(), QStringLiteral("11"));
    EXPECT_EQ(d->cbKeywordsCase->currentText(), QStringLiteral("Lowercase"));
    EXPECT_EQ(d->cbBackgroundColor->colorText(), QStringLiteral("clNone"));

    // A valid change and an invalid one are made together. If OK took over the fields one by one
    // as it checked them, the new delimiter could slip through before the empty font size was
    // refused.
    d->cbDelimiter->setCurrentText(QStringLiteral("GO"));
    d->cbSizeFont->setCurrentText(QString());
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("'' is not a valid integer value"));
    d->btnOk->click();
    ASSERT_TRUE(Feditor) << "the dialog stays";
    EXPECT_EQ(EditorOptions.Delimiter, QStringLiteral("/"));
    EXPECT_EQ(stored(QStringLiteral("Tools\\editor"), QStringLiteral("Delimiter")), QStringLiteral("/"));

    // The same dialog goes on, with "GO" still in its delimiter field, so correcting the size is
    // enough for the second OK to take both.
    d->cbSizeFont->setCurrentText(QStringLiteral("14"));
    d->cbActiveLineColor->setColorText(QStringLiteral("clSkyBlue"));
    d->btnOk->click();
    EXPECT_TRUE(waitUntil([] { return !Feditor; }));
    reloadFromSettings();
    EXPECT_EQ(EditorOptions.FontSize, 14);
    EXPECT_EQ(EditorOptions.Delimiter, QStringLiteral("GO"));
    EXPECT_EQ(EditorOptions.ActiveLineColor, QStringLiteral("clSkyBlue"));
    // The row limit was not touched in the dialog and must come through OK unchanged.
    EXPECT_EQ(EditorOptions.LimitRowStatement, 250);

    d = TFeditor::Open();
    // OK is not clicked here: the values reloaded next are there because Default saved them
    // itself.
    d->btnDefault->click();
    reloadFromSettings();
    EXPECT_EQ(EditorOptions.FontSize, 10);
    EXPECT_EQ(EditorOptions.LimitRowStatement, 500);
    EXPECT_EQ(EditorOptions.KeywordsCase, QStringLiteral("Unchanged"));
    EXPECT_EQ(EditorOptions.BackgroundColor, QStringLiteral("clNone"));
    EXPECT_FALSE(EditorOptions.FontName.isEmpty()) << "the system's fixed-pitch face";
    d->close();
}

// The colour lists show every name whole: the longest row, "Medium Gray", looks the same in
// the list as it opens as in a list far wider (it showed as "Medi...Gray" in the editor
// dialog's narrow background list).
TEST(OptionDialogs, ColourListsShowEveryNameWhole)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    TFeditor* d = TFeditor::Open();
    d->show();
    for (TColorCombo* combo : {d->cbBackgroundColor, d->cbActiveLineColor, d->cbColorFontEditor}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        // findText gives -1 when the name is missing, which makes the index invalid, so the ASSERT
        // catches a renamed colour before any picture is taken.
        const QModelIndex index = view->model()->index(combo->findText(QStringLiteral("Medium Gray")), 0);
        ASSERT_TRUE(index.isValid());
        // Cut to the viewport, so the picture holds what a user can see and not the part of a row
        // that runs past the edge.
        const QRect row = view->visualRect(index).intersected(view->viewport()->rect());
        const QImage opened = view->viewport()->grab(row).toImage();
        // The list is made 400 pixels wider and the new layout waited for, so that no name needs
        // shortening any more.
        view->window()->resize(view->window()->width() + 400, view->window()->height());
        ASSERT_TRUE(waitUntil([&] { return view->viewport()->width() >= row.width() + 400; }));
        // The wide row is cut back to the area of the first picture, so both images have the same
        // size. A name shortened in the narrow list would then differ in its pixels.
        const QImage wide = view->viewport()->grab(view->visualRect(index).intersected(row)).toImage();
        EXPECT_EQ(opened, wide);
        combo->hidePopup();
    }
    d->close();
}

// Each dialog opens centred on the screen at the size it opens in, also when its controls need
// more room than the size it was given (the colour dialog opened right of centre).
TEST(OptionDialogs, OpenCentredOnTheScreen)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    // The table holds functions and not open dialogs, so each dialog is opened in its own turn of
    // the loop, after the one before it is gone.
    const QList<std::pair<const char*, std::function<QWidget*()>>> dialogs = {
        {"Nomenclatures", [] { return TFnomenclature::Open(); }}, {"Color", [] { return TFeditorColor::Open(); }},
        {"Editor", [] { return TFeditor::Open(); }},              {"General", [] { return TFgeneral::Open(); }},
        {"Reorder Tabs", [] { return TFreorderTabs::Open(); }},
    };
    // The available area leaves out space the desktop reserves, such as a task bar, so its centre
    // can differ from that of the full screen.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const auto& [caption, open] : dialogs) {
        SCOPED_TRACE(caption);
        QPointer<QWidget> d = open();
        ASSERT_TRUE(waitUntil([&] { return d->isVisible(); }));
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(caption));
        // (within the few pixels of its title bar and border)
        EXPECT_LE((d->geometry().center() - centre).manhattanLength(), 8);
        d->close();
        ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
    }
}

TEST(OptionDialogs, EditorOkRestylesEveryWorkspace)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* a = wb.open(Workbench::userDetails());
    TFnewSchema* b = wb.open(Workbench::userDetails());
    ASSERT_TRUE(a && b);
    TFeditor* d = TFeditor::Open();
    // The size 21 is far from the default of 10, so a workspace that was not restyled cannot match
    // by chance.
    d->cbSizeFont->setCurrentText(QStringLiteral("21"));
    d->btnOk->click();
    // Nothing is waited for here: the open workspaces must have their new font by the time the
    // click on OK returns.
    for (TFnewSchema* w : {a, b})
        EXPECT_EQ(w->SqlTabs->sSqlSyn->font(QsciLexerSQL::Keyword).pointSize(), 21);
}

TEST(OptionDialogs, TriggerPrefixesAreWrittenOnlyWithTheNamePrefixes)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    NamePrefixes = {};
    NamePrefixes.TablePrefix = QStringLiteral("tb_");
    NamePrefixes.TriggerAfterIns = QStringLiteral("tai_");
    SaveNamePrefixes();

    TFnomenclature* d = TFnomenclature::Open();
    EXPECT_EQ(d->prefixEdit(QStringLiteral("edtPrefixTable"))->text(), QStringLiteral("tb_"));
    // The box stands for several trigger prefixes at once, so it shows this fixed text and not the
    // one prefix that is set.
    EXPECT_EQ(d->edtPrefixTrigger->text(), QStringLiteral("<various values>"));
    // The trigger box opens its dialog from the keyboard too; Enter there is not OK.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(int(key));
        // The dialog opened by the first key is closed before the second is tried; otherwise the
        // check after the key press would pass on the old one.
        if (FnomenclatureTrigger)
            FnomenclatureTrigger->close();
        ASSERT_TRUE(waitUntil([] { return !FnomenclatureTrigger; }));
        // A widget gets the keyboard focus just in an active window, so the dialog is activated
        // first and the focus waited for before the key is sent.
        d->activateWindow();
        QApplication::setActiveWindow(d);
        d->edtPrefixTrigger->setFocus();
        ASSERT_TRUE(waitUntil([d] { return QApplication::focusWidget() == d->edtPrefixTrigger; }));
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(FnomenclatureTrigger);
        // Enter in a dialog normally presses its default button. The prefix dialog still being
        // there shows that the box kept the key for itself.
        ASSERT_TRUE(Fnomenclature) << "the prefixes were not confirmed";
    }
    EXPECT_EQ(FnomenclatureTrigger->prefixEdit(QStringLiteral("edtAfterIns"))->text(), QStringLiteral("tai_"));
    FnomenclatureTrigger->prefixEdit(QStringLiteral("edtBeforeDel"))->setText(QStringLiteral("tbd_"));
    // OK in the trigger dialog changes the variable and nothing more; writing to the file is left
    // to the prefix dialog, which is cancelled next.
    FnomenclatureTrigger->btnOk->click();
    EXPECT_EQ(NamePrefixes.TriggerBeforeDel, QStringLiteral("tbd_")) << "for this run";
    d->btnCancel->click();
    EXPECT_EQ(stored(QStringLiteral("Tools\\nomenclatures"), QStringLiteral("TriggerBeforeDel")), QString()) << "not written";

    d = TFnomenclature::Open();
    d->prefixEdit(QStringLiteral("edtPrefixCompType"))->setText(QStringLiteral("ct_"));
    // This OK writes both groups. "tbd_" was still in memory after the Cancel, so it reaches the
    // file now although this dialog did not change it.
    d->btnOk->click();
    reloadFromSettings();
    EXPECT_EQ(NamePrefixes.CompTypePrefix, QStringLiteral("ct_"));
    EXPECT_EQ(NamePrefixes.TriggerBeforeDel, QStringLiteral("tbd_"));
    EXPECT_EQ(NamePrefixes.TablePrefix, QStringLiteral("tb_"));
}

TEST(OptionDialogs, GeneralOkAlwaysAsksForARestart)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    GeneralOptions = {};
    TFgeneral* d = TFgeneral::Open();
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("you must restart the application!"));
    d->btnOk->click();
    // Nothing was changed in the dialog, yet OK writes the option, and a false is stored as the
    // text "false".
    EXPECT_EQ(stored(QStringLiteral("Tools\\general"), QStringLiteral("auto_commit")), QStringLiteral("false"));

    d = TFgeneral::Open();
    d->cbxAutoCommit->setChecked(true);
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("you must restart the application!"));
    d->btnOk->click();
    // Reloaded so that the two options below are the ones from the file: the ticked one is true
    // and the untouched one still false.
    reloadFromSettings();
    EXPECT_TRUE(GeneralOptions.auto_commit);
    EXPECT_FALSE(GeneralOptions.search_path);
}

TEST(OptionDialogs, TabOrderTakesTheListsOrder)
{
    ScriptedPrompts prompts;
    Workbench wb(Workbench::Hidden);
    LoadTabOrder(); // no key: 0 to 16
    TFreorderTabs* d = TFreorderTabs::Open();
    // Positions 0 to 16 make 17 rows, one for each kind of object.
    ASSERT_EQ(d->bgTabs->count(), 17);
    EXPECT_EQ(d->bgTabs->item(0)->text(), QStringLiteral("Tables"));
    // Views dragged before Tables.
    d->bgTabs->insertItem(0, d->bgTabs->takeItem(1));
    d->btnOk->click();
    reloadFromSettings();
    // A kind's number is its row in the list. Views and Tables have swapped 0 and 1, while the
    // rows from 2 on keep their numbers.
    EXPECT_EQ(ObjectTabOrder.view, 0);
    EXPECT_EQ(ObjectTabOrder.table, 1);
    EXPECT_EQ(ObjectTabOrder.trigger, 2);
    EXPECT_EQ(ObjectTabOrder.user, 16);

    // Composite Type moved to the top: every kind after it moves down by one.
    d = TFreorderTabs::Open();
    // The row is looked up by its caption, so the test does not depend on where the kind stands by
    // default.
    const QList<QListWidgetItem*> found = d->bgTabs->findItems(QStringLiteral("Composite Type"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The item is taken out before it is put back, because a list item can have one place at a
    // time. takeItem hands it over to the caller and insertItem gives it back to the list.
    d->bgTabs->insertItem(0, d->bgTabs->takeItem(d->bgTabs->row(found.first())));
    d->btnOk->click();
    reloadFromSettings();
    EXPECT_EQ(ObjectTabOrder.composite_type, 0);
    // The second round starts from the order saved by the first, so Views goes from 0 to 1.
    EXPECT_EQ(ObjectTabOrder.view, 1);
    EXPECT_EQ(ObjectTabOrder.sequence, 12);
    EXPECT_EQ(ObjectTabOrder.role, 13);

    // The workspace's popup opens the same dialog.
    TFnewSchema probe;
    // This workspace was never connected, so the popup action must work without a connection.
    probe.ReorderTabs1->trigger();
    ASSERT_TRUE(FreorderTabs);
    // The dialog starts from the order saved above and not from the default one.
    EXPECT_EQ(FreorderTabs->bgTabs->item(0)->text(), QStringLiteral("Composite Type"));
    FreorderTabs->close();
}
