/*
 * Sets up the shared role form for users by passing its captions and a final true; the form does
 * the rest.
 */
#include "uUser.h"

TFuser::TFuser()
    : TFroleForm(bkUser, {QStringLiteral("Confirm password:"), QStringLiteral("Valid until:"),
                          QStringLiteral("Connection limit:"), QStringLiteral("Can create roles"),
                          QStringLiteral("With admin option"), QStringLiteral("Members of"), true})
{
}

static const TWindowRegistration registration(bkUser, TWindowRole::Editor, [] { return new TFuser; });
