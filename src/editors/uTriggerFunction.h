#pragma once

// The trigger function editor: a routine without arguments that returns trigger, on the
// function editor's Properties page, model and builders.

#include "uFunction.h"

class TFtriggerFunction : public TFroutineEditor
{
public:
    TFtriggerFunction();


    void FillDependencies();

protected:
    void FillPickLists() override;
};
