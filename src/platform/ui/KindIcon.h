#pragma once

// The picture of a kind of object (tables, trigger functions, primary keys...): a tile of the
// kind's own colour with its initials, so that lists of kinds and trees of objects read at a
// glance without an image file.

#include <QIcon>
#include <QString>

// caption: the kind as a list shows it ("Tables", "Trigger Functions", "table"); the singular,
// the plural and any case give the same picture.
QIcon KindIcon(const QString& caption);
