// The SQL-assistant pane under each browser list: the preview of the current row's object.
#include "uNewSchema.h"

#include "uBrowserPage.h"
#include "uLoadInEditor.h"
#include "sql/uSqlAssistant.h"
#include "uSqlTabs.h"

#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"

#include <QHeaderView>
#include <QLayout>
#include <QStandardItemModel>
#include <QTableView>

#include <Qsci/qsciscintilla.h>

namespace {

// The pane's name part per page, in the order of the browser kinds.
const char* const PaneNames[BrowserKindCount] = {
    "Table", "View", "Trigger", "TgFunction", "Function", "PK", "FK", "Index", "Check", "Rule",
    "Domain", "Sequence", "CompType", "Role", "Schema", "Language", "User",
};

QString paneName(int kind)
{
    return QStringLiteral("dbSqlAssistant") + QLatin1String(PaneNames[kind]);
}

bool isGridPane(int kind)
{
    return kind == bkTable || kind == bkView;
}

} // namespace

void TFnewSchema::buildAssistantPanes()
{
    for (int k = 0; k < BrowserKindCount; ++k) {
        QWidget* host = m_pages[k]->assistantHost();
        QWidget* pane = nullptr;
        if (isGridPane(k)) {
            // The columns of the table or view: name and type, each cut to 40 characters.
            auto* store = new QStandardItemModel(0, 2, host);
            store->setObjectName(k == bkTable ? QStringLiteral("cdsTableFieldAss") : QStringLiteral("cdsViewFieldAss"));
            store->setHorizontalHeaderLabels({QStringLiteral("field_name"), QStringLiteral("field_type")});
            auto* grid = new QTableView;
            grid->setModel(store);
            grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
            grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
            grid->verticalHeader()->hide();
            grid->horizontalHeader()->setStretchLastSection(true);
            pane = grid;
        } else {
            auto* memo = new QsciScintilla;
            memo->setUtf8(true);
            memo->setEolMode(QsciScintilla::EolUnix);
            memo->setReadOnly(true);
            memo->setMarginWidth(1, 0);
            ApplyEditorSettings(memo, SqlTabs->sSqlSyn, false);
            pane = memo;
        }
        pane->setObjectName(paneName(k));
        host->layout()->addWidget(pane);
    }
}

void TFnewSchema::ShowAssistant(int sheetIndex)
{
    if (sheetIndex < 0 || sheetIndex >= BrowserKindCount)
        return;
    TBrowserPage* page = m_pages[sheetIndex];
    // Not while the list fills (its first row is shown once it is full), and never on a
    // connection that is running something else.
    if (!page || page->isFilling() || m_zconexao.isBusy())
        return;
    QWidget* pane = page->assistantHost()->findChild<QWidget*>(paneName(sheetIndex));
    if (!pane)
        return;
    const int row = page->currentRow();
    const QString name = row >= 0 ? page->currentValue(page->def().nameField) : QString();

    TAssistantContent content;
    QString failure;
    if (!name.isEmpty()) {
        // The row tells overloads, and objects of one name on several tables, apart.
        const TDdlObject object = LoadInEditorObject(page->def().kindWord, name, page->rows(), row);
        try {
            content = LoadAssistantContent(m_zconexao, QString::fromLatin1(BrowserSheets[sheetIndex].name), SchemaName,
                                           name, object.argumentTypes, object.table);
        } catch (const PgError& error) {
            // A preview must not stop the user at every row: the pane tells what went wrong.
            // A lost connection is told once, as everywhere.
            failure = error.text();
            if (error.connectionLost)
                prompts().warning(failure, this);
        }
    }
    if (auto* grid = qobject_cast<QTableView*>(pane)) {
        auto* store = qobject_cast<QStandardItemModel*>(grid->model());
        store->removeRows(0, store->rowCount());
        for (const auto& field : content.fields)
            store->appendRow({new QStandardItem(field.first), new QStandardItem(field.second)});
        grid->resizeColumnToContents(0);
        if (store->rowCount() > 0)
            grid->setCurrentIndex(store->index(0, 0));
    } else if (auto* memo = qobject_cast<QsciScintilla*>(pane)) {
        if (!failure.isEmpty())
            content.text = QStringLiteral("-- ") + failure.split(QLatin1Char('\n')).join(QStringLiteral("\n-- "));
        memo->setText(content.text);
        // Each row's text is read from its start: where the user had scrolled the last one to
        // would cut the names at the left.
        memo->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
    }
    if (!failure.isEmpty())
        setStatusPanel(0, failure.section(QLatin1Char('\n'), 0, 0));
    else if (!content.note.isEmpty())
        setStatusPanel(0, content.note.section(QLatin1Char('\n'), 0, 0));
}
