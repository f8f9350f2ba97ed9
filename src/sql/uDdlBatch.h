#pragma once

// Batch loaders: the DDL texts of many objects of one kind, read with one query per catalog
// query of the kind for all of them (the name condition of uDdlQueries widened to a list), so
// that a whole schema costs a few round trips, not one per object. The texts are those of
// uDdlText, exactly as the single-object loaders of uDdlLoad write them.

#include "uDdlLoad.h"

#include <QList>
#include <QString>

class PgConnection;

struct TDdlBatchText
{
    bool found = false;
    QString text;
    TCatalogRow row; // the object's main catalog row, when found
};

// One entry per object, in the order given; objects of another kind than kind are not found.
// Each routine is one overload: its argumentTypes name it exactly (empty: the one without
// arguments), where Load in Editor takes every overload of the name for empty ones.
// A check that a child table only inherits writes the statement of the check it inherits, as
// Load in Editor does. Server errors come out as PgError.
QList<TDdlBatchText> LoadObjectsDdl(PgConnection& connection, const TDdlContext& ctx, const QString& kind,
                                    const QList<TDdlObject>& objects);
