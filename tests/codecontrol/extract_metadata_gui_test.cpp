// The extract-metadata window offscreen: opened from the workspace on its connection, the
// moves between the trees, Extract All locking them, the checks before extracting, the file it
// writes (which an SQL tab opens as the output shows it), a failed save that keeps the file
// that was there, and the message of a file that needs objects it does not hold.
#include "codecontrol/uExtractMetadata.h"
#include "shell/uKorvalde.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitUntil.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Must stay equal to the schema name written out in makeSchema's SQL, which doesn't use this
// constant.
const QString Schema = QStringLiteral("ex_gui");

// Creates the shared schema once per process, since a second "create schema ex_gui" would fail.
// Each test that needs it can call this first, so the tests don't depend on their order.
void makeSchema()
{
    static bool made = false;
    if (made)
        return;
    // Set before the SQL runs, so later calls don't repeat the statements even if this run fails.
    made = true;
    // The serial column also brings the sequence t_id_seq and the primary key brings its
    // constraint, so the trees hold more than the objects named here. The default of v contains a
    // real line break, which the extracted script has to carry through the file and back.
    PgTestDatabase::instance().execSuper(QStringLiteral(
        "create schema ex_gui; create table ex_gui.t (id serial primary key, v text default 'a\nb');"
        "create function ex_gui.tf() returns trigger language plpgsql as $$begin return new; end$$;"
        "create trigger trg before insert or update on ex_gui.t for each row execute procedure ex_gui.tf();"
        "create view ex_gui.v as select id from ex_gui.t;"));
}

// Returns the names under one category in tree order. The category is a top-level position that
// must exist: 2 is Tables, 8 Sequences, 10 Views and 11 Triggers, as the opening test pins down.
QStringList children(QTreeWidget* tree, int category)
{
    QStringList out;
    const QTreeWidgetItem* node = tree->topLevelItem(category);
    for (int i = 0; i < node->childCount(); ++i)
        out.append(node->child(i)->text(0));
    return out;
}

// Counts the objects one level below the categories. The category nodes themselves don't count, so
// a tree with all its categories but no objects gives 0.
int objectCount(QTreeWidget* tree)
{
    int n = 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        n += tree->topLevelItem(c)->childCount();
    return n;
}

// Gives each test a fresh window on ex_gui, opened directly on a user connection without a
// workspace around it.
class ExtractMetadataWindow : public ::testing::Test
{
protected:
    // The schema and the grant come before Open, because the window is filled through the ordinary
    // user's connection. A failed ASSERT here makes the framework skip the test body, so the tests
    // can use window unchecked.
    void SetUp() override
    {
        makeSchema();
        m_connection = PgTestDatabase::instance().connectUser();
        PgTestDatabase::instance().grantUsage(Schema);
        window = TFextractMetadata::Open(m_connection, Schema, nullptr);
        ASSERT_TRUE(window);
    }
    // The QPointer is null if the window has already been destroyed, and then there is nothing to
    // close.
    void TearDown() override
    {
        if (window)
            window->close();
    }

    // Finds a widget by its object name, so the text passed in must match the name set on the
    // widget. A miss is reported with that name.
    template <typename T>
    T* child(const char* name)
    {
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }

    PgConnection m_connection;
    // Only observes the window and doesn't own it: assigning another window here leaves the former
    // one open unless it is closed first.
    QPointer<TFextractMetadata> window;
};

} // namespace

TEST(ExtractMetadataOpening, ToolsExtractMetadataOpensANewWindowOnTheWorkspaceSchema)
{
    makeSchema();
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::superDetails(Schema));
    ASSERT_TRUE(w);
    // The workspace's sub-window is made the active one before the action's enabled state is read
    // and the action is triggered.
    Fkorvalde->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_TRUE(Fkorvalde->actExtractMetadata->isEnabled());
    Fkorvalde->actExtractMetadata->trigger();
    ASSERT_TRUE(FextractMetadata);
    // Keeps hold of the first window while the global FextractMetadata moves on to the second, and
    // turns null when that window is destroyed.
    QPointer<TFextractMetadata> first = FextractMetadata;
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Extract Metadata"));
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pcMetadata->currentWidget(), first->tsMetaObjects);
    EXPECT_EQ(first->edtSchemaName->text(), Schema);
    EXPECT_EQ(first->edtDelimiter->text(), QStringLiteral(";"));
    EXPECT_TRUE(first->cbxIncludeSchema->isChecked());
    EXPECT_FALSE(first->cbxExtractAll->isChecked());

    // The positions in this list are the category numbers which the other tests pass to
    // topLevelItem and children, so reordering the categories breaks those tests too.
    const QStringList categories = {QStringLiteral("Domains"),      QStringLiteral("Composite Types"),
                                    QStringLiteral("Tables"),       QStringLiteral("Primary Keys"),
                                    QStringLiteral("Foreign Keys"), QStringLiteral("Indexes"),
                                    QStringLiteral("Checks"),       QStringLiteral("Rules"),
                                    QStringLiteral("Sequences"),    QStringLiteral("Functions"),
                                    QStringLiteral("Views"),        QStringLiteral("Triggers"),
                                    QStringLiteral("Trigger Functions")};
    // The image number is kept in the item's data and isn't the position: Composite Types at
    // position 1 has 12, and Primary Keys at position 3 has 1.
    const int images[] = {0, 12, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (QTreeWidget* tree : {first->tvAvailable, first->tvSelected}) {
        ASSERT_EQ(tree->topLevelItemCount(), categories.size());
        for (int i = 0; i < categories.size(); ++i) {
            EXPECT_EQ(tree->topLevelItem(i)->text(0), categories.at(i));
            EXPECT_EQ(tree->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt(), images[i]);
        }
    }
    EXPECT_EQ(children(first->tvAvailable, 2), QStringList({QStringLiteral("t")}));
    // A trigger on two events is one object.
    EXPECT_EQ(children(first->tvAvailable, 11), QStringList({QStringLiteral("trg")}));
    EXPECT_EQ(children(first->tvAvailable, 8), QStringList({QStringLiteral("t_id_seq")}));
    // The script order is separate from the tree order: the trees end with Trigger Functions and
    // the script with Rules.
    const QStringList order = first->ScriptOrder();
    EXPECT_EQ(order.first(), QStringLiteral("Domains"));
    EXPECT_EQ(order.last(), QStringLiteral("Rules"));

    // Each command opens another window; the workspace's end closes them.
    Fkorvalde->actExtractMetadata->trigger();
    ASSERT_TRUE(FextractMetadata);
    EXPECT_NE(FextractMetadata.data(), first.data());
    QPointer<TFextractMetadata> second = FextractMetadata;
    w->closeWindow();
    // Waits rather than checking at once, since the windows may be destroyed only when the event
    // loop runs; both pointers must become null.
    EXPECT_TRUE(waitUntil([&] { return !first && !second; }));
}

// Follows the objects through one chain of moves, where each step starts from the trees the step
// before left behind.
TEST_F(ExtractMetadataWindow, ObjectsAndCategoriesMoveBetweenTheTrees)
{
    ScriptedPrompts prompts;
    // Nothing chosen: the window says so.
    window->tvAvailable->setCurrentItem(nullptr);
    // Qt keeps the current item and the selection apart, so both are cleared to make sure nothing
    // is chosen.
    window->tvAvailable->clearSelection();
    // The answer is queued before the click because the prompt appears during it; a pending count
    // of 0 afterwards proves that the prompt was shown.
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("No object selected!"));
    child<QToolButton>("spAdd")->click();
    EXPECT_EQ(prompts.pending(), 0);

    // Taken while everything is still available, as the measure for the moves of all objects
    // further down. Counting avoids a fixed number that would change with the schema.
    const int total = objectCount(window->tvAvailable);
    QTreeWidgetItem* table = window->tvAvailable->topLevelItem(2)->child(0);
    window->tvAvailable->setCurrentItem(table);
    child<QToolButton>("spAdd")->click();
    EXPECT_EQ(children(window->tvSelected, 2), QStringList({QStringLiteral("t")}));
    EXPECT_TRUE(children(window->tvAvailable, 2).isEmpty());

    // A category moves all its objects; a double-click moves as Add does.
    window->tvAvailable->setCurrentItem(window->tvAvailable->topLevelItem(11));
    child<QToolButton>("spAdd")->click();
    EXPECT_EQ(children(window->tvSelected, 11), QStringList({QStringLiteral("trg")}));
    QTreeWidgetItem* view = window->tvAvailable->topLevelItem(10)->child(0);
    window->tvAvailable->setCurrentItem(view);
    // Emits the signal directly instead of simulating mouse events, so this covers the connected
    // handler and not the widget's own click detection.
    emit window->tvAvailable->itemDoubleClicked(view, 0);
    EXPECT_EQ(children(window->tvSelected, 10), QStringList({QStringLiteral("v")}));
    // The three are t, trg and v; the category nodes in the selected tree aren't counted as
    // objects.
    EXPECT_EQ(window->SelectedObjects().size(), 3);

    window->tvSelected->setCurrentItem(window->tvSelected->topLevelItem(2)->child(0));
    child<QToolButton>("spRemove")->click();
    EXPECT_TRUE(children(window->tvSelected, 2).isEmpty());
    EXPECT_EQ(children(window->tvAvailable, 2), QStringList({QStringLiteral("t")}));

    // The trigger and the view are already selected at this point, so reaching total shows that
    // Add All takes the rest without losing or doubling any object.
    child<QToolButton>("spAddAll")->click();
    EXPECT_EQ(objectCount(window->tvSelected), total);
    EXPECT_EQ(objectCount(window->tvAvailable), 0);
    child<QToolButton>("spRemoveAll")->click();
    EXPECT_EQ(objectCount(window->tvAvailable), total);
    EXPECT_EQ(objectCount(window->tvSelected), 0);

    // Extract All takes everything and locks the choice until it is unticked.
    child<QCheckBox>("cbxExtractAll")->click();
    EXPECT_EQ(objectCount(window->tvSelected), total);
    for (const char* name : {"tvAvailable", "tvSelected"})
        EXPECT_FALSE(child<QTreeWidget>(name)->isEnabled()) << name;
    for (const char* name : {"spAdd", "spRemove", "spAddAll", "spRemoveAll"})
        EXPECT_FALSE(child<QToolButton>(name)->isEnabled()) << name;
    child<QCheckBox>("cbxExtractAll")->click();
    // Unticking doesn't just unlock the trees, it also empties the selection.
    EXPECT_EQ(objectCount(window->tvSelected), 0);
    EXPECT_TRUE(window->tvAvailable->isEnabled());
    EXPECT_TRUE(window->spAdd->isEnabled());

    child<QCheckBox>("cbxIncludeSchema")->click();
    EXPECT_FALSE(window->edtSchemaName->isEnabled());
    EXPECT_FALSE(window->lblSchemaName->isEnabled());
    child<QCheckBox>("cbxIncludeSchema")->click();
    EXPECT_TRUE(window->edtSchemaName->isEnabled());
}

// Covers the two ways an extraction ends without a file: no usable name, which warns, and nothing
// selected, which passes silently.
TEST_F(ExtractMetadataWindow, ExtractChecksTheFileNameAndWritesNothingWithoutObjects)
{
    ScriptedPrompts prompts;
    // A marker text: if it survives the click, the refusal came before the output was touched. The
    // name that follows is only blanks and must count as empty.
    window->smOutput->setText(QStringLiteral("old"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("Select the location to save the file!"));
    window->jvFileScript->setText(QStringLiteral("   "));
    child<QPushButton>("btnExtract")->click();
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_EQ(window->smOutput->text(), QStringLiteral("old"));

    // Forgets the warning from the first half, so that the empty list checked at the end speaks
    // for the second extraction alone.
    prompts.clearShown();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("none.sql"));
    window->jvFileScript->setText(file);
    child<QPushButton>("btnExtract")->click();
    // With no objects selected the old text is cleared and the output page comes to the front, but
    // no file is made and no prompt appears.
    EXPECT_TRUE(window->smOutput->text().isEmpty());
    EXPECT_EQ(window->pcMetadata->currentWidget(), window->tsOutput);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(ExtractMetadataWindow, TheFileOpensInAnSqlTabAsTheOutputShowsIt)
{
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.sql"));
    // Scripts the answer of the save dialog, whose path must then land in the file name field.
    prompts.expectFile(ScriptedPrompts::SaveFile, file);
    child<QToolButton>("jvFileScriptButton")->click();
    EXPECT_EQ(window->jvFileScript->text(), file);
    EXPECT_EQ(prompts.lastFileFilter(), QStringLiteral("Sql files (*.sql)|*.sql|All files (*.*)|*.*"));

    // Triggers first: the order of the buttons is the order of the sections.
    QListWidgetItem* triggers = window->bgOrder->findItems(QStringLiteral("Triggers"), Qt::MatchExactly).first();
    // takeItem removes the entry from the list without deleting it, and insertItem puts the same
    // entry back at the top. The position is looked up with row because it depends on the default
    // order.
    window->bgOrder->insertItem(0, window->bgOrder->takeItem(window->bgOrder->row(triggers)));
    EXPECT_EQ(window->ScriptOrder().first(), QStringLiteral("Triggers"));

    window->cbxExtractAll->click();
    prompts.expect(ScriptedPrompts::Information, QStringLiteral("Extraction completed successfully!"));
    window->btnExtract->click();
    EXPECT_EQ(prompts.pending(), 0);
    const QString output = window->smOutput->text();
    // This PostgreSQL setting turns off the check of function bodies on creation, so a function
    // can be created before the tables its body mentions.
    EXPECT_TRUE(output.startsWith(QStringLiteral("set check_function_bodies = false;\n\n")));
    EXPECT_TRUE(output.contains(QStringLiteral("\"ex_gui\".\"t\"")));
    // The text read back from the file lacks the two line breaks at the end of the output, so they
    // are added before the comparison.
    QString text, error;
    ASSERT_TRUE(LoadScriptFile(file, &text, &error)) << error.toStdString();
    // The editor keeps the empty line after the last statement; the file ends with it.
    EXPECT_EQ(text + QStringLiteral("\n\n"), output);

    // A save that fails says why and leaves the file that was there: a folder the login may
    // not write in (root writes anywhere, so a path under a plain file stands in for it there).
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    const QString kept = blocked + QStringLiteral("/kept.sql");
    {
        // The inner block closes the file before the folder loses its write permission, so the
        // content is on disk by then.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Permission bits don't stop root, so for root the target lies beneath kept.sql, which is a
    // file and can't act as a folder.
    const bool root = geteuid() == 0;
    // Only the folder becomes read-only; kept.sql stays writable for its owner. The warning
    // expected for an ordinary user therefore relies on the save needing to create an entry in the
    // folder, and writing straight into the existing file would succeed and lose "keep me".
    QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString target = root ? kept + QStringLiteral("/under-a-file.sql") : kept;
    window->jvFileScript->setText(target);
    prompts.expect(ScriptedPrompts::Warning, target);
    window->btnExtract->click();
    EXPECT_EQ(prompts.pending(), 0);
    // Gives the write permission back so that the temporary folder can delete its content when the
    // test ends.
    QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    // Beyond the old content being intact, the failed save must not leave a partial or temporary
    // file beside it.
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files), QStringList({QStringLiteral("kept.sql")}));
}

// Uses a schema of its own, so the objects with missing needs don't disturb the tests on ex_gui.
TEST_F(ExtractMetadataWindow, AFileThatNeedsWhatItDoesNotHoldSaysSoInsteadOfSuccess)
{
    // The enum type and the aggregate belong to none of the tree's categories, so the script can't
    // create them. Table t needs the type, its key needs t, and view v needs t and the aggregate,
    // which makes the three objects of the warning. Table plain needs nothing and shows that
    // independent objects keep their normal place.
    PgTestDatabase::instance().execSuper(QStringLiteral(
        "create schema ex_lack; create type ex_lack.mood as enum ('a', 'b');"
        "create table ex_lack.t (id int primary key, m ex_lack.mood);"
        "create function ex_lack.f_cat(text, text) returns text language sql immutable as 'select $1 || $2';"
        "create aggregate ex_lack.cat(text) (sfunc = ex_lack.f_cat, stype = text);"
        "create view ex_lack.v as select ex_lack.cat(m::text) as ms from ex_lack.t;"
        "create table ex_lack.plain (id int);"));
    PgTestDatabase::instance().grantUsage(QStringLiteral("ex_lack"));
    // Closes the window SetUp opened before the pointer moves to the new one, which TearDown then
    // closes.
    window->close();
    window = TFextractMetadata::Open(m_connection, QStringLiteral("ex_lack"), nullptr);
    ASSERT_TRUE(window);

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lack.sql"));
    window->jvFileScript->setText(file);
    window->cbxExtractAll->click();
    // The table, its key and the view need the type or the aggregate.
    prompts.expect(ScriptedPrompts::Warning,
                   QStringLiteral("Extraction completed, but 3 objects need what the file does not hold (a type, an "
                                  "aggregate): they are named at the top of the file and written at its end."));
    window->btnExtract->click();
    EXPECT_EQ(prompts.pending(), 0);
    const QString output = window->smOutput->text();
    EXPECT_TRUE(output.startsWith(QStringLiteral("-- not extracted: type ex_lack.mood\n"))) << output.toStdString();
    // What needs nothing missing comes first; the rest after the note, each after what it needs.
    const qsizetype plain = output.indexOf(QStringLiteral("create table \"ex_lack\".\"plain\""));
    // indexOf gives -1 for a missing text, so checking plain against 0 is enough: the chain of
    // comparisons then fails if any later piece is absent. The key and the view must each follow
    // the table, but their order between themselves is left open.
    const qsizetype note = output.indexOf(QStringLiteral("-- What follows needs objects this script does not make"));
    const qsizetype table = output.indexOf(QStringLiteral("create table \"ex_lack\".\"t\""));
    const qsizetype key = output.indexOf(QStringLiteral("add constraint \"t_pkey\""));
    const qsizetype view = output.indexOf(QStringLiteral("create or replace view \"ex_lack\".\"v\""));
    EXPECT_TRUE(plain >= 0 && plain < note && note < table && table < key && table < view) << output.toStdString();
    // The warning isn't a refusal: the file is still written.
    EXPECT_TRUE(QFile::exists(file));
}
