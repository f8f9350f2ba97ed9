// Load in Editor: a new SQL tab, captioned with the object's name, holding its DDL.
#include "uLoadInEditor.h"

#include "uBrowserPage.h"
#include "uNewSchema.h"
#include "uSqlTab.h"
#include "uSqlTabs.h"

#include "platform/ui/Prompts.h"
#include "common/uParametros.h"

#include <QAction>
#include <QMenu>

#include <Qsci/qsciscintilla.h>

TDdlObject LoadInEditorObject(const QString& kind, const QString& name, const TBrowserRows& rows, int row)
{
    TDdlObject object{kind, name, {}, {}};
    if (row < 0 || row >= rows.rowCount())
        return object;
    for (const QString& field : {QStringLiteral("table_name"), QStringLiteral("tablename")})
        if (rows.fieldIndex(field) >= 0 && kind != QLatin1String("table"))
            object.table = rows.value(row, field);
    if (rows.fieldIndex(QStringLiteral("argument_types_oids")) >= 0)
        object.argumentTypes = rows.value(row, QStringLiteral("argument_types_oids"));
    return object;
}

void TFnewSchema::wireLoadInEditor()
{
    if (QAction* item = pmProperties->findChild<QAction*>(QStringLiteral("LoadinEditor1"))) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &TFnewSchema::LoadinEditor1Click);
    }
}

void TFnewSchema::LoadinEditor1Click()
{
    // The popup belongs to the page shown: its current row is the object, even when another
    // list moved last (showing a page moves no row). Its row tells overloads and tables apart.
    // An empty list has nothing to load.
    TDdlObject object{CurrentObject.kind, CurrentObject.name, {}, {}};
    if (auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage)) {
        if (page->def().kindWord.isEmpty() || page->currentRow() < 0)
            return;
        object = LoadInEditorObject(page->def().kindWord, page->currentValue(page->def().nameField), page->rows(),
                                    page->currentRow());
    }
    TSqlTab* tab = LoadInEditor(object);
    auto* page = qobject_cast<TBrowserPage*>(ActiveBrowserPage);
    if (!tab || !page || page->def().mark != TBrowserMark::CodeControl)
        return;
    const int row = page->currentRow();
    switch (LoadInEditorFollowUp(CodeControlActive == 1, page->rows().value(row, QStringLiteral("state_sc")),
                                 page->rows().value(row, QStringLiteral("checked_user_sc")), CheckOutUser)) {
    case TLoadFollowUp::OfferCheckOut:
        if (CheckOutSelected)
            CheckOutSelected();
        break;
    case TLoadFollowUp::ReadOnly:
        prompts().information(LoadedElsewhereMessage, this);
        tab->editor->setReadOnly(true);
        break;
    case TLoadFollowUp::None:
        break;
    }
}

void TFnewSchema::LoadInEditor(const QString& kind, const QString& name)
{
    LoadInEditor(TDdlObject{kind, name, {}, {}});
}

TSqlTab* TFnewSchema::LoadInEditor(const TDdlObject& object)
{
    const TDdlContext ctx(SchemaName);
    QString text;
    try {
        text = LoadObjectDdl(m_zconexao, ctx, object);
    } catch (const PgError& error) {
        // The tab stays with its caption; the server's message says why it is empty.
        TSqlTab* tab = SqlTabs->AddSqlTab();
        SqlTabs->SetTabCaption(tab, object.name);
        prompts().warning(error.text(), this);
        return tab;
    }
    if (text.isEmpty()) {
        // Dropped by another session since the list was read.
        prompts().warning(QStringLiteral("Object not found!"), this);
        return nullptr;
    }
    TSqlTab* tab = SqlTabs->AddSqlTab();
    SqlTabs->SetTabCaption(tab, object.name);
    tab->editor->append(text);
    tab->editor->setCursorPosition(0, 0);
    // What the text could not hold is said where the panes say their errors.
    if (!ctx.notes().isEmpty())
        setStatusPanel(0, ctx.notes().first().section(QLatin1Char('\n'), 0, 0));
    return tab;
}
