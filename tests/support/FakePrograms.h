#pragma once

#include <QByteArray>
#include <QString>

// A stand-in for an installed PostgreSQL client program: a shell script that prints versionLine
// (as "pg_dump --version" would), so that a program finder can be pointed at a machine of the
// test's own making.
void writeFakeProgram(const QString& path, const QByteArray& versionLine, bool executable = true);
