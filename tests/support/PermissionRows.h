#pragma once

#include "editors/uEditorBlocks.h"

#include <QString>

// The row of role in a permissions grid, or -1. Each commit reloads the roles, and roles that
// the tests running beside this one create or drop move the row: look it up by name each time.
inline int PermissionRowOf(const TPermissionModel& grid, const QString& role)
{
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.value(r, QStringLiteral("username")) == role)
            return r;
    return -1;
}
