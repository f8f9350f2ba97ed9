#pragma once

// The check constraint editor's plain side: the check as its inputs show it, read from the
// catalog by table and name, and the statements that make the inputs true.

#include "uEditorModel.h"

#include <QStringList>

class PgConnection;

struct TCheckModel : TObjectModel
{
    QString condition; // the expression alone, as the server writes it
    // What the inputs do not show and a re-create keeps.
    bool notValid = false;
    bool noInherit = false;
    // The parent whose check the table inherits (quoted, qualified); such a check is neither
    // dropped nor renamed on the table.
    QString inheritedFrom;

    bool operator==(const TCheckModel&) const = default;
};

// The check of that name on the target's table (on any table of the schema, local ones first,
// when the target names none).
TCheckModel LoadCheck(PgConnection& connection, const TEditorTarget& target);
// New: the add statement and the comment. Edit: nothing when nothing changed; a rename and a
// comment in place; a changed condition drops and adds the check again, keeping NOT VALID and
// NO INHERIT. Throws TCompileRefusal for an inherited check that would be renamed or re-created.
QStringList BuildCheckScript(const TCheckModel& edited, const TCheckModel& loaded, int mode);
QString BuildCheckDDL(const TCheckModel& model);
QString CheckCommentOn(const TCheckModel& model);

// "This constraint is inherited from <parent>; change it there!"
QString InheritedConstraintMessage(const QString& parent);
