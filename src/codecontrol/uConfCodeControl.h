#pragma once

// The progress window of turning code control on and off and of the synchronisation at
// connect: one line per step. Shown without a modal loop; its opener closes it when the work
// ends, also when it failed.

#include "common/uPadrao.h"

class QPlainTextEdit;

class TFconfCodeControl : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFconfCodeControl(QWidget* parent = nullptr);

    // Appends the text of step 1 to 11 as a new line; other numbers do nothing.
    void ShowStep(int step);
    static QString StepText(int step);

    QPlainTextEdit* mMsg = nullptr;
};
