/*
 * Starts the Qt application, shows the backup wizard and runs until the event loop ends.
 */
#include "uBackupWizard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalde_Backup"));
    QApplication::setApplicationDisplayName(QStringLiteral("Backup Wizard"));
    TFbackupWizard wizard;
    wizard.show();
    return app.exec();
}
