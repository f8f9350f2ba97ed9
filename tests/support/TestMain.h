#pragma once

// The main of every test program, settings in a throwaway file. The programs that drive windows
// get a QApplication (offscreen, TestMain.cpp); those of the plain layers a QCoreApplication
// (CoreTestMain.cpp), so that they cannot reach a widget at all.

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/settings/SettingsStore.h"

template <class Application>
int runTestProgram(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).baseName());
    QTemporaryDir settingsDir;
    SettingsStore::useFile(settingsDir.filePath(QStringLiteral("settings.ini")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
