#pragma once

// The user editor, opened from the Users page: a role that logs in.

#include "uRoleForm.h"

class TFuser : public TFroleForm
{
public:
    TFuser();
};
