/*
 * Keeps a program-wide table from tool window kind to opener function: static
 * TToolWindowRegistration objects fill it at start-up, and OpenToolWindow looks a kind up and
 * calls what it finds.
 */
#include "uToolWindows.h"

#include <QHash>

namespace {

// Built on first use: the registrations run during static initialisation, in any order.
QHash<int, TToolWindowOpener>& openers()
{
    static QHash<int, TToolWindowOpener> table;
    return table;
}

} // namespace

void RegisterToolWindow(TToolWindow kind, TToolWindowOpener opener)
{
    // A second registration of the same kind replaces the first.
    openers().insert(int(kind), std::move(opener));
}

bool ToolWindowRegistered(TToolWindow kind)
{
    return bool(openers().value(int(kind)));
}

bool OpenToolWindow(TToolWindow kind, PgConnection* connection, QObject* workspace)
{
    const TToolWindowOpener opener = openers().value(int(kind));
    if (!opener)
        return false;
    opener(connection, workspace);
    return true;
}

TToolWindowRegistration::TToolWindowRegistration(TToolWindow kind, TToolWindowOpener opener)
{
    RegisterToolWindow(kind, std::move(opener));
}
