/*
 * Starts the Qt application, shows one TFrestoreWizard that lives on main's stack, and returns the
 * event loop's exit code.
 */
#include "uRestoreWizard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalde_Restore"));
    QApplication::setApplicationDisplayName(QStringLiteral("Restore Wizard"));
    TFrestoreWizard wizard;
    wizard.show();
    return app.exec();
}
