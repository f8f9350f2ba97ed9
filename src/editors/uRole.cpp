/*
 * Supplies the role editor's captions to the shared form, starts new roles without login, and
 * registers the editor's factory under bkRole.
 */
#include "uRole.h"

TFrole::TFrole()
    : TFroleForm(bkRole, {QStringLiteral("Confirm Password:"), QStringLiteral("Valid Until:"),
                          QStringLiteral("Connection Limit:"), QStringLiteral("Can create Roles"),
                          QStringLiteral("With Admin Option"), QStringLiteral("Members Of"), false})
{
}

static const TWindowRegistration registration(bkRole, TWindowRole::Editor, [] { return new TFrole; });
