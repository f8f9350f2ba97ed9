#pragma once

// Load in Editor: the DDL of the browser's current object in a new SQL tab. The window's part
// (the popup item, the new tab) is TFnewSchema::LoadinEditor1Click and LoadInEditor; this is the
// plain part, which object the text is asked for.

#include "sql/uDdlLoad.h"

#include <QString>

class TBrowserRows;

// The object of a list row: its kind word and name, with what the row knows that tells it apart
// from others of the same name (the table of a trigger, key, check or rule; the argument
// types of a function overload).
TDdlObject LoadInEditorObject(const QString& kind, const QString& name, const TBrowserRows& rows, int row);
