#pragma once

#include <QString>

// Starts a wizard program (Korvalde_Backup, Korvalde_Restore) from the Utils folder beside the
// workbench, without arguments and without waiting for it. A program that cannot be started is
// reported to the user; the result says whether it started.
bool StartWizard(const QString& programName);
// The same from another folder standing for the workbench's own.
bool StartWizardFrom(const QString& programFolder, const QString& programName);
