// Query parameters: the "Parameters" dialog asked from a run in the workbench, the values
// remembered by name and type, and what the server receives for each type.
#include "common/uRegistry.h"
#include "support/ModalHelper.h"
#include "support/PgTestDatabase.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uParameter.h"
#include "workspace/uSqlTab.h"
#include "common/uSqlTabResultModel.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }

// Goes through the model's own index and display text, so a test compares what the grid would
// show, formatted as text whatever the column's type.
QString cell(TSqlTab* tab, int row, int column)
{
    return tab->dataSource->data(tab->dataSource->index(row, column)).toString();
}

// Keeps the order of the list box, so a comparison checks the order of the names as well as the
// names.
QStringList listed(TFparameter* dialog)
{
    QStringList names;
    for (int i = 0; i < dialog->lbParameter->count(); ++i)
        names << dialog->lbParameter->item(i)->text();
    return names;
}

} // namespace

// One tab is run four times and the remembered values carry over from run to run, so the steps
// depend on their order: the first run stores 41 for a, the cancelled runs must find it there, and
// the third adds a second type beside it.
TEST(ParameterDialog, AsksOnceRemembersByNameAndTypeAndCancelRunsNothing)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    TSqlTab* tab = w->SqlTabs->CurrentTab();
    // The name a stands here three times but is asked once. The casts' double colons and the
    // quoted ':c' must not be taken for parameters. With a = 41, n in the first row is 1 + 41, and
    // g < 41 keeps both generated rows.
    tab->editor->setText(QStringLiteral("select :a::int + 1 as n, :b::text as t, ':c' as lit\n"
                                        "  from generate_series(1, 2) g where g < :a"));

    // The callback has to be set before the run, which opens the dialog. The counter shows that it
    // ran at all; otherwise its checks could be skipped unnoticed.
    int asked = 0;
    whenModal([&](QWidget* modal) {
        ++asked;
        auto* dialog = qobject_cast<TFparameter*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Parameters"));
        EXPECT_EQ(listed(dialog), QStringList({"a", "b"}));
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("a"));
        dialog->cbDataType->setCurrentText(QStringLiteral("ftInteger"));
        EXPECT_TRUE(dialog->edtIntegerValue->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->edtStringValue->isVisibleTo(dialog));
        dialog->edtIntegerValue->setText(QStringLiteral("41"));
        // Moving to b must not lose the 41 typed for a; the 42 read from the result proves that it
        // was kept.
        dialog->lbParameter->setCurrentRow(1);
        EXPECT_EQ(dialog->edtName->text(), QStringLiteral("b"));
        // "ftUnknown" is text.
        dialog->cbDataType->setCurrentText(QStringLiteral("ftUnknown"));
        EXPECT_EQ(dialog->cbDataType->currentText(), QStringLiteral("ftString"));
        EXPECT_TRUE(dialog->edtStringValue->isVisibleTo(dialog));
        dialog->edtStringValue->setText(QStringLiteral("x"));
        dialog->btnOk->click();
    });
    w->SqlTabs->ExecuteStatement(false);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(tab->resultQuery->isOpen());
    EXPECT_EQ(cell(tab, 0, 0), QStringLiteral("42"));
    EXPECT_EQ(cell(tab, 0, 1), QStringLiteral("x"));
    EXPECT_EQ(cell(tab, 0, 2), QStringLiteral(":c"));
    EXPECT_EQ(tab->dataSource->rowCount(), 2);
    // The list is flat: a type name followed by its value, one pair for each type stored under the
    // name.
    EXPECT_EQ(GetParameterValues(QStringLiteral("a")), QStringList({"ftInteger", "41"}));
    EXPECT_EQ(GetParameterValues(QStringLiteral("b")), QStringList({"ftString", "x"}));

    // The next run shows the remembered type and value; Cancel (or Escape) runs nothing and
    // leaves what is remembered.
    for (const bool escape : {false, true}) {
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFparameter*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->cbDataType->currentText(), QStringLiteral("ftInteger"));
            EXPECT_EQ(dialog->edtIntegerValue->text(), QStringLiteral("41"));
            EXPECT_TRUE(dialog->edtIntegerValue->isVisibleTo(dialog));
            // The second pass expects 41 again, so a 7 stored by a cancelled dialog would show up
            // there too.
            dialog->edtIntegerValue->setText(QStringLiteral("7"));
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->btnCancel->click();
        });
        w->SqlTabs->ExecuteStatement(false);
        // The result of the earlier run is closed even though the cancelled run sent nothing.
        EXPECT_FALSE(tab->resultQuery->isOpen());
        EXPECT_EQ(w->statusPanel(0), QString()) << "no row status for rows that are gone";
        EXPECT_EQ(GetParameterValues(QStringLiteral("a")), QStringList({"ftInteger", "41"}));
    }

    // A number that does not read keeps the dialog open with the user told why.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFparameter*>(modal);
        ASSERT_TRUE(dialog);
        dialog->cbDataType->setCurrentText(QStringLiteral("ftFloat"));
        dialog->edtFloatValue->setText(QStringLiteral("1,2,3"));
        dialog->btnOk->click();
        EXPECT_TRUE(dialog->isVisible());
        // A single comma is read as the decimal separator: "2,5" is accepted and remembered as
        // "2.5".
        dialog->edtFloatValue->setText(QStringLiteral("2,5"));
        dialog->btnOk->click();
    });
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("'1,2,3' is not a valid floating point value"));
    // This second warning comes from the server: 2.5 passes the dialog as ftFloat, but the
    // statement casts a to int. The value is remembered although the run fails.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("invalid input syntax for type integer"));
    w->SqlTabs->ExecuteStatement(false);
    // A second type for the same name is a new item; the first one stays the one restored.
    EXPECT_EQ(GetParameterValues(QStringLiteral("a")), QStringList({"ftInteger", "41", "ftFloat", "2.5"}));

    // Marks in DDL are not parameters: the text goes to the server as written.
    tab->editor->setText(QStringLiteral("alter table public.nowhere alter column c set default :a"));
    // No dialog callback is set for this run, because none should open. The server meets the bare
    // colon and rejects it.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("syntax error at or near \":\""));
    w->SqlTabs->ExecuteStatement(false);
    EXPECT_TRUE(prompts.shown().last().contains(QStringLiteral("syntax error")));
}

TEST(ParameterValues, EachTypeReachesTheServerAsItsValue)
{
    // Each row is a type, the text as a user would enter it, an expression around :p, and the
    // server's answer as text. Dates are read day first, so 31/01/2024 gives 2024-01-31, and "2,5"
    // doubled gives 5.0.
    const struct
    {
        int type;
        const char* value;
        const char* sql;
        const char* expected;
    } cases[] = {
        {ftString, "it's", ":p::text", "it's"},
        {ftInteger, "-12", ":p::int * 2", "-24"},
        {ftFloat, "2,5", ":p::numeric * 2", "5.0"},
        {ftBoolean, "False", "not :p::boolean", "t"},
        {ftBoolean, "True", ":p::boolean", "t"},
        {ftDate, "31/01/2024", "to_char(:p::date, 'YYYY-MM-DD')", "2024-01-31"},
        {ftTime, "13:45:10", ":p::time::text", "13:45:10"},
        {ftDateTime, "31/01/2024 13:45:00", "to_char(:p::timestamp, 'YYYY-MM-DD HH24:MI')", "2024-01-31 13:45"},
    };
    PgConnection c = db().connectSuper();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        // The last member says whether there is a value; the NULL check below passes false.
        const QList<TQueryParameter> params = {{QStringLiteral("p"), k.type, QString::fromUtf8(k.value), true}};
        // Only the expression is put into the SQL text. The value travels separately, so the quote
        // in "it's" needs no escaping here.
        const PgResult r = c.query(QStringLiteral("select %1").arg(QLatin1String(k.sql)), ParameterValues(params));
        EXPECT_EQ(r.value(0, 0), QString::fromUtf8(k.expected));
    }
    // Without a value the parameter is NULL; a text that does not read as its type is refused.
    const PgResult none = c.query(QStringLiteral("select :p::int is null"), ParameterValues({{QStringLiteral("p"), ftUnknown, QString(), false}}));
    EXPECT_EQ(none.value(0, 0), QStringLiteral("t"));
    // February has no 31st day, so the conversion itself throws before any query is sent.
    EXPECT_THROW(ParameterValues({{QStringLiteral("p"), ftDate, QStringLiteral("31/02/2024"), true}}), PgError);
}
