#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Finds the PostgreSQL client programs installed on this machine: first the versioned folders
// <libRoot>/<major>/bin (where Debian puts every installed version side by side), then the
// folders of PATH, whose programs are asked for their version.
class PgProgramFinder
{
public:
    explicit PgProgramFinder(QString libRoot = defaultLibRoot(), QStringList pathDirs = systemPath());

    static QString defaultLibRoot();
    static QStringList systemPath();

    // Major version -> program path, for every installed version of the tool ("pg_dump"...).
    // Versions before 10 are left out: no supported server can be dumped or restored with them.
    QMap<int, QString> installed(const QString& tool) const;
    // The newest installed version of the tool; empty when there is none.
    QString newest(const QString& tool) const;

    // "pg_dump (PostgreSQL) 15.4 (Debian 15.4-1.pgdg120+1)" -> 15; "... 9.6.24" -> 9; -1 when the
    // text carries no version.
    static int majorFromVersionText(const QString& text);

private:
    int probeMajor(const QString& program) const;

    QString m_libRoot;
    QStringList m_pathDirs;
    mutable QMap<QString, QMap<int, QString>> m_cache;
};
