#pragma once

// The role editor, opened from the Roles page.

#include "uRoleForm.h"

class TFrole : public TFroleForm
{
public:
    TFrole();
};
