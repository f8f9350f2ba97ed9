#pragma once

// The main window's tool windows as the windows below it see them: each tool window unit
// registers how it opens, and a workspace opens it by kind without knowing its class. A kind
// nobody registered opens nothing (a test program that links no main window).
//
//     static const TToolWindowRegistration registration(TToolWindow::SqlMonitor,
//                                                       [](PgConnection*, QObject*) { TFSQLmonitor::Open(); });

#include <functional>

class PgConnection;
class QObject;

enum class TToolWindow { SessionBrowser, ObjectsSize, SqlMonitor, ReorderTabs };

// connection and workspace: the workspace that asks, for the windows that work on its
// connection (nullptr for the others).
using TToolWindowOpener = std::function<void(PgConnection* connection, QObject* workspace)>;

void RegisterToolWindow(TToolWindow kind, TToolWindowOpener opener);
bool ToolWindowRegistered(TToolWindow kind);
// False when no window of the kind is registered.
bool OpenToolWindow(TToolWindow kind, PgConnection* connection = nullptr, QObject* workspace = nullptr);

// Registers an opener when the program starts (one static object per tool window unit).
struct TToolWindowRegistration
{
    TToolWindowRegistration(TToolWindow kind, TToolWindowOpener opener);
};
