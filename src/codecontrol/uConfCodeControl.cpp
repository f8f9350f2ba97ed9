/*
 * Shows the progress of code-control work as lines in a read-only memo, each found by its step
 * number and painted at once.
 */
#include "uConfCodeControl.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFconfCodeControl::TFconfCodeControl(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FconfCodeControl"));
    setWindowTitle(QStringLiteral("Configuring the code control"));
    // No close button hint is given, so the title bar offers no button to close the window while
    // work runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    resize(376, 181);
    mMsg = new QPlainTextEdit(this);
    mMsg->setObjectName(QStringLiteral("mMsg"));
    mMsg->setReadOnly(true);
    QPalette palette = mMsg->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    mMsg->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mMsg);
}

QString TFconfCodeControl::StepText(int step)
{
    static const char* const texts[] = {
        "  Configuring the Code Control", "  Including Views",          "  Including Triggers",
        "  Including Triggers Functions", "  Including Functions",      "  Dropping Backup Schema",
        "  Dropping Config Tables",       "  Removing Objects",         "  Code Control Successfully Disabled",
        "  Inserting Objects",            "  Code Control Successfully Enabled",
    };
    // Steps count from 1 and the array from 0: step 1 reads texts[0] and step 11 reads texts[10].
    // A text added to the array needs a higher limit here, or its step returns an empty string and
    // ShowStep ignores it.
    if (step < 1 || step > 11)
        return {};
    return QString::fromLatin1(texts[step - 1]);
}

void TFconfCodeControl::ShowStep(int step)
{
    const QString text = StepText(step);
    if (text.isEmpty())
        return;
    mMsg->appendPlainText(text);
    // Shown without a loop of its own, the window paints the line before the work it announces.
    mMsg->repaint();
}
