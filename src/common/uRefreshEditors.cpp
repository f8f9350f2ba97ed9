/*
 * Keeps a list of the open editor windows and, after a commit, runs the refresh steps that belong
 * to the committed kind of object. Constructing a window puts it in the list and destroying it
 * takes it out. RefreshEditors fetches the groups of the code from a constant table, chooses
 * candidate windows for each step, filters them by class and connection, and calls RefreshStep on
 * the rest. The list is shared by all of this without a lock, so windows must be created,
 * destroyed and refreshed on one thread.
 */
#include "uRefreshEditors.h"

#include <QHash>

namespace {

// The list is built on first use, so it exists even for a window constructed during static
// initialization. It is returned by reference because the constructor and destructor edit this one
// list.
QList<TRefreshableWindow*>& openWindows()
{
    static QList<TRefreshableWindow*> windows;
    return windows;
}

// Cuts each entry at its first dot: "TFtable.LoadColumns" becomes class "TFtable" and step
// "LoadColumns". Every entry needs a dot, since without one both halves would receive the whole
// text.
TRefreshGroup group(std::initializer_list<const char*> steps)
{
    TRefreshGroup g;
    for (const char* s : steps) {
        const QString text = QString::fromLatin1(s);
        const int dot = int(text.indexOf(QLatin1Char('.')));
        g << TRefreshStep{text.left(dot), text.mid(dot + 1)};
    }
    return g;
}

// The role and user editors commit too: their own step re-reads the object like every other
// editor's, so that a second Compile compares with what the server now holds.
const QHash<int, QList<TRefreshGroup>>& table()
{
    // Steps share a group when the later ones make sense only after the earlier ones. With code
    // 16, a throw in LoadColumns skips the other three table steps, while the duplicate and rename
    // dialogs still get their Close.
    static const QHash<int, QList<TRefreshGroup>> t = {
        {1, {group({"TFschema.AfterCommit"}), group({"TFduplicateSchema.Close"}), group({"TFrenameSchema.Close"})}},
        {2, {group({"TFdomain.AfterCommit"}), group({"TFduplicateDomain.Close"})}},
        {3,
         {group({"TFforeignKey.AfterCommit"}), group({"TFtable.AfterCommit", "TFtable.LoadForeignKeys"}),
          group({"TFtable.LoadColumns"})}},
        {4, {group({"TFprimaryKey.AfterCommit"}), group({"TFrenamePK.Close"})}},
        {5, {group({"TFtrigger.AfterCommit"}), group({"TFtable.LoadTriggers"}), group({"TFrenameTrigger.Close"})}},
        {6, {group({"TFrole.AfterCommit"}), group({"TFrenameRole.Close"})}},
        {7, {group({"TFcompositeType.AfterCommit"}), group({"TFduplicateCompType.Close"})}},
        {8, {group({"TFsequence.AfterCommit"}), group({"TFduplicateSequence.Close"})}},
        {9, {group({"TFrule.AfterCommit"}), group({"TFtable.LoadRules"}), group({"TFview.LoadRules"})}},
        {10,
         {group({"TFfunction.AfterCommit"}), group({"TFrenameFunction.Close"}), group({"TFduplicateFunction.Close"})}},
        {11,
         {group({"TFtriggerFunction.AfterCommit"}), group({"TFrenameTriggerFunc.Close"}),
          group({"TFduplicateTriggerFunc.Close"})}},
        {12, {group({"TFview.AfterCommit"}), group({"TFrenameView.Close"}), group({"TFduplicateView.Close"})}},
        {13, {group({"TFindex.AfterCommit"}), group({"TFtable.LoadIndexes"}), group({"TFrenameIndex.Close"})}},
        {14, {group({"TFcheck.AfterCommit"}), group({"TFrenameCheck.Close"}), group({"TFtable.LoadChecks"})}},
        {15, {group({"TFtable.LoadColumns"}), group({"TFview.LoadColumns"})}},
        {16,
         {group({"TFtable.LoadColumns", "TFtable.LoadPrimaryKey", "TFtable.LoadForeignKeys", "TFtable.AfterCommit"}),
          group({"TFduplicateTable.Close"}), group({"TFrenameTable.Close"})}},
        {17, {group({"TFuser.AfterCommit"}), group({"TFrenameUser.Close"})}},
        {19,
         {group({"TFtable.LoadPermissions"}), group({"TFview.LoadPermissions"}),
          group({"TFtriggerFunction.LoadPermissions"}), group({"TFfunction.LoadPermissions"}),
          group({"TFschema.LoadPermissions"}), group({"TFsequence.LoadPermissions"})}},
        {20, {group({"TFcheckDomain.Close"}), group({"TFdomain.LoadChecks", "TFdomain.AfterCommit"})}},
        {21, {group({"TFlanguage.Close"})}},
    };
    return t;
}

// The match is on the exact name. A step not listed here counts as a reload and goes to every open
// window of its class on the connection.
bool reachesOpenerOnly(const QString& step)
{
    return step == QLatin1String("AfterCommit") || step == QLatin1String("Close");
}

} // namespace

TRefreshableWindow::TRefreshableWindow()
{
    // Only the address may be stored here: the derived part does not exist yet, so the pure
    // virtual methods cannot be called.
    openWindows().append(this);
}

TRefreshableWindow::~TRefreshableWindow()
{
    // Without this removal IsRefreshableWindowOpen would accept the address of a freed window.
    openWindows().removeAll(this);
}

QList<TRefreshableWindow*> OpenRefreshableWindows()
{
    // The caller gets a copy, so windows may open or close while it walks the result.
    return openWindows();
}

bool IsRefreshableWindowOpen(const TRefreshableWindow* window)
{
    // Compares addresses and never dereferences the pointer, so it can be asked about a window
    // that is already gone.
    return window && openWindows().contains(window);
}

QList<TRefreshableWindow*> RefreshableWindowsOn(const PgConnection* connection)
{
    QList<TRefreshableWindow*> on;
    // This walks the live list, so WindowConnection must not open or close windows. A null
    // connection gives an empty result.
    for (TRefreshableWindow* w : openWindows())
        if (connection && w->WindowConnection() == connection)
            on << w;
    return on;
}

QList<TRefreshGroup> RefreshTable(int code)
{
    return table().value(code);
}

void RefreshEditors(int code, TRefreshableWindow* opener, const PgConnection* connection)
{
    // The windows involved in the commit: the opener and the editors behind it.
    QList<TRefreshableWindow*> involved;
    // The chain is collected before any step runs, because a Close may free the opener and its
    // ParentWindow with it. The contains test ends the walk if the parents form a loop.
    for (TRefreshableWindow* w = opener; w && !involved.contains(w); w = w->ParentWindow())
        involved << w;

    for (const TRefreshGroup& g : RefreshTable(code)) {
        try {
            for (const TRefreshStep& step : g) {
                const bool openerOnly = reachesOpenerOnly(step.step);
                // A step may close or free a window: each is looked up again before it is asked.
                const QList<TRefreshableWindow*> candidates = openerOnly ? involved : OpenRefreshableWindows();
                for (TRefreshableWindow* w : candidates) {
                    // The lookup has to come first in this condition: calling WindowClass on a
                    // freed window would be undefined behaviour.
                    if (!IsRefreshableWindowOpen(w) || w->WindowClass() != step.windowClass)
                        continue;
                    // Windows of the opener's chain were chosen by identity and need no connection
                    // test.
                    if (!openerOnly && w->WindowConnection() != connection)
                        continue;
                    // A throw here also leaves the remaining candidates of this step unvisited.
                    w->RefreshStep(step.step);
                }
            }
        } catch (...) {
            // A refresh that fails leaves that window as it was; the commit stands.
        }
    }
}
