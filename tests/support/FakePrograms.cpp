/*
 * Writes a shell script that echoes one line, executable on request.
 */
#include "FakePrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

void writeFakeProgram(const QString& path, const QByteArray& versionLine, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    // The line stands in single quotes, so it must contain none itself.
    f.write("#!/bin/sh\necho '" + versionLine + "'\n");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}
