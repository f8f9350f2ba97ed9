#pragma once

// The workbench as its main block builds it (main window, connection data module), for tests
// that drive windows. Settings start empty for every instance.

#include "common/uRegistry.h"
#include "sql/uBrowserLists.h"

#include <QString>

class TBrowserPage;
class TFkorvalde;
class TFnewSchema;
class TdmConexao;

class Workbench
{
public:
    enum Start {
        Hidden,                // the windows are made but not shown
        Shown,                 // the main window is shown (its first show loads the settings and
                               // opens the connect dialog), the connect dialog closed again
        ShownWithConnectDialog // the connect dialog is left open
    };
    // freshSettings: empty the settings file first (false keeps what the test wrote).
    explicit Workbench(Start start = Shown, bool freshSettings = true);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    TFkorvalde* main() const { return m_main; }

    // Connection details on the test database, as the connect dialog would hold them.
    static TRecentConnection userDetails(const QString& schema = QStringLiteral("public"));
    static TRecentConnection superDetails(const QString& schema = QStringLiteral("public"));

    // Opens a workspace window through the one road into the workspace; fails the test when
    // it does not open.
    TFnewSchema* open(const TRecentConnection& details);
    // The same, and the window shown, as the user sees it.
    TFnewSchema* openShown(const TRecentConnection& details);

    // Brings a browser page of the window to the front (its list loads on its first showing).
    static TBrowserPage* showPage(TFnewSchema* window, TBrowserKind kind);
    // Moves the list's current row as a click would.
    static void selectRow(TBrowserPage* page, int row);
    // The same for the row that names the object; fails the test when the list has none.
    static void selectRow(TBrowserPage* page, const QString& name);

    // Empties the settings file the test program uses.
    static void clearSettings();

private:
    TFkorvalde* m_main = nullptr;
    TdmConexao* m_connections = nullptr;
};
