/*
 * Sets up the application's main window and connection module for a test, and drives them as a
 * user would. The constructor can leave the main window hidden, or show it and wait for the
 * connect dialog, which it then closes or leaves open depending on the start mode. The other
 * helpers build connection details from the test database, open a workspace with them, switch its
 * browser page and select a row there.
 */
#include "Workbench.h"

#include "ModalHelper.h"
#include "PgTestDatabase.h"

#include "platform/settings/SettingsStore.h"
#include "shell/uDmconexao.h"
#include "shell/uKorvalde.h"
#include "shell/uNewConnection.h"
#include "workspace/uBrowserPage.h"
#include "workspace/uNewSchema.h"

#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

void Workbench::clearSettings()
{
    // Keys and loose values are listed separately, so each needs its own pass. The store is shared
    // by the whole program, so this also wipes what earlier tests left.
    SettingsStore& store = SettingsStore::instance();
    for (const QString& key : store.subKeys(QString()))
        store.deleteKey(key);
    for (const QString& name : store.valueNames(QString()))
        store.deleteValue(QString(), name);
    store.sync();
}

Workbench::Workbench(Start start, bool freshSettings)
{
    // Settings are cleared before the windows exist, so nothing built below can read old ones.
    if (freshSettings)
        clearSettings();
    m_main = new TFkorvalde;
    m_connections = new TdmConexao;
    if (start == Hidden)
        return;
    m_main->show();
    EXPECT_TRUE(waitUntil([] { return FnewConnection && FnewConnection->isVisible(); }))
        << "the connect dialog did not come up";
    // The expectation above does not stop the constructor, so the pointer is tested again.
    if (start == Shown && FnewConnection) {
        FnewConnection->close();
        // Waits until the global pointer is null, so the test does not start with the dialog still
        // around.
        waitUntil([] { return !FnewConnection; });
    }
}

Workbench::~Workbench()
{
    delete m_main;
    delete m_connections;
}

static TRecentConnection details(const PgConnectionParams& p, const QString& schema)
{
    TRecentConnection r;
    r.hostname = p.host;
    r.port = p.port;
    r.username = p.user;
    r.password = p.password;
    // The catalog field carries the schema; the database has its own field.
    r.catalog = schema;
    r.database = p.database;
    r.client_encoding = QStringLiteral("UTF8");
    r.font_charset = QStringLiteral("DEFAULT_CHARSET");
    return r;
}

TRecentConnection Workbench::userDetails(const QString& schema)
{
    return details(PgTestDatabase::instance().userParams(), schema);
}

TRecentConnection Workbench::superDetails(const QString& schema)
{
    return details(PgTestDatabase::instance().superParams(), schema);
}

TFnewSchema* Workbench::open(const TRecentConnection& d)
{
    TFnewSchema* w = OpenWorkspace(d);
    // A failure here does not end the test, so callers can receive null and must check for it, as
    // openShown does.
    EXPECT_NE(w, nullptr) << "the workspace window did not open";
    return w;
}

TFnewSchema* Workbench::openShown(const TRecentConnection& d)
{
    TFnewSchema* w = open(d);
    if (w)
        w->show();
    return w;
}

TBrowserPage* Workbench::showPage(TFnewSchema* window, TBrowserKind kind)
{
    window->pcBrowser->setCurrentWidget(window->browserPage(kind));
    return window->browserPage(kind);
}

void Workbench::selectRow(TBrowserPage* page, int row)
{
    // The mark column, where a page has one, is not the one a user clicks.
    const int column = page->def().mark != TBrowserMark::None ? 1 : 0;
    // Makes one cell current and selects its whole row in place of any earlier selection. Row 2 on
    // a page with a mark column makes cell (2, 1) current.
    page->grid()->selectionModel()->setCurrentIndex(page->grid()->model()->index(row, column),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Workbench::selectRow(TBrowserPage* page, const QString& name)
{
    // Takes the first match; indexOf gives -1 for an unknown name, which fails the test and leaves
    // the selection as it was.
    const int row = int(page->rows().column(page->def().nameField).indexOf(name));
    EXPECT_GE(row, 0) << "no row " << name.toStdString() << " in " << page->def().store.toStdString();
    if (row >= 0)
        selectRow(page, row);
}
