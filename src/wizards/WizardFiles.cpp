/*
 * Works on dump and log files as paths and bytes, apart from any server. The functions build log
 * names beside a dump, compare paths, tell a dump's format from its content, and look through a
 * plain script for a change of database. They share no state, so the order is up to the caller: a
 * mark from fileMarkOf has to be taken before the dump program runs, since removeFailedOutput
 * compares it with the file as it is afterwards.
 */
#include "WizardFiles.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

QString withoutQuotes(const QString& fileName)
{
    QString out = fileName;
    out.remove(QLatin1Char('"'));
    return out;
}

namespace {

// Swaps the extension for the tag and ".txt": "/b/shop.tar" with "-restore" gives
// "/b/shop-restore.txt". Empty when no name can be made.
QString logNameWith(const QString& dumpFile, const QString& tag)
{
    const QString name = withoutQuotes(dumpFile).trimmed();
    if (name.size() < 4)
        return {};
    const QFileInfo info(name);
    if (info.fileName().isEmpty())
        return {};
    // Both separators count, so that a dot in a folder name is no extension: in "/v1.2/shop" the
    // dot is at 3, the separator at 5, and the log is "/v1.2/shop.txt".
    const int lastSeparator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".profile") is part of the name, not an extension.
    const bool hasExtension = dot > lastSeparator + 1;
    const QString stem = (hasExtension ? name.left(dot) : name) + tag;
    QString log = stem + QStringLiteral(".txt");
    // With an empty tag, a dump named "shop.txt" would be its own log; it gets "shop.log.txt".
    if (log == name)
        log = stem + QStringLiteral(".log.txt");
    return log;
}

} // namespace

QString logNameFor(const QString& dumpFile) { return logNameWith(dumpFile, {}); }

QString restoreLogNameFor(const QString& dumpFile) { return logNameWith(dumpFile, QStringLiteral("-restore")); }

FileMark fileMarkOf(const QString& path)
{
    FileMark mark;
    const QFileInfo info(path);
    mark.exists = info.exists() && info.isFile();
    if (mark.exists) {
        mark.size = info.size();
        mark.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    }
    return mark;
}

QString removeFailedOutput(const QString& path, const FileMark& before)
{
    const FileMark after = fileMarkOf(path);
    if (!after.exists)
        return {};
    // An unchanged size and time mean that the run did not touch the file: an earlier backup of
    // that name is kept.
    if (before.exists && before.size == after.size && before.modifiedMs == after.modifiedMs)
        return {};
    if (!QFile::remove(path))
        return QStringLiteral("The incomplete backup file %1 could not be removed; do not restore from it.")
            .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("The incomplete backup file %1 was removed.").arg(QDir::toNativeSeparators(path));
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
        return false;
    const QFileInfo fa(a.trimmed());
    const QFileInfo fb(b.trimmed());
    // Canonical paths resolve links, but are empty for a missing file, so two missing files would
    // compare as equal.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

DumpKind dumpKindOf(const QString& path)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists())
        return DumpKind::Missing;
    if (info.isDir())
        return QFileInfo::exists(QDir(path).filePath(QStringLiteral("toc.dat"))) ? DumpKind::Directory
                                                                                : DumpKind::PlainSql;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DumpKind::Unreadable;
    // Both marks lie within these bytes. A shorter file gives a shorter head, hence the size
    // check: 257 + 5 = 262.
    const QByteArray head = file.read(512);
    if (head.startsWith("PGDMP"))
        return DumpKind::Custom;
    // A tar header carries "ustar" at offset 257.
    if (head.size() >= 262 && head.mid(257, 5) == "ustar")
        return DumpKind::Tar;
    return DumpKind::PlainSql;
}

bool isArchive(DumpKind kind)
{
    return kind == DumpKind::Tar || kind == DumpKind::Custom || kind == DumpKind::Directory;
}

namespace {

// The words after a psql meta-command: bare, or in double or single quotes (doubled inside).
QStringList metaCommandWords(const QString& text)
{
    QStringList words;
    int i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\'')) {
            // An unclosed quote runs to the end of the text.
            const QChar q = text[i++];
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        word += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += text[i++];
            }
        } else {
            // Quotes inside a bare word stay in it: dbname='x' is split further by
            // databaseOfConnectWord.
            while (i < text.size() && !text[i].isSpace())
                word += text[i++];
        }
        words << word;
    }
    return words;
}

// The dbname of a connection string "dbname='x' host=..."; the whole text when it is none.
QString databaseOfConnectWord(const QString& word)
{
    static const QRegularExpression dbname(
        QStringLiteral("(?:^|\\s)dbname\\s*=\\s*(?:'((?:[^'\\\\]|\\\\.)*)'|(\\S+))"));
    if (!word.contains(QLatin1Char('=')))
        return word;
    const QRegularExpressionMatch m = dbname.match(word);
    if (!m.hasMatch())
        return {};
    // A group that took no part is null, which tells the bare value from the quoted one.
    QString value = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
    static const QRegularExpression escaped(QStringLiteral("\\\\(.)"));
    // Undoes the escapes that dbnameConnectionString writes: it\'s becomes it's.
    value.replace(escaped, QStringLiteral("\\1"));
    return value;
}

} // namespace

// The first switch that names a database decides; empty when there is none or the script cannot be
// opened.
QString databaseSwitchedToIn(const QString& scriptPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A blank or the line's end must follow the command, so \copy does not match.
    static const QRegularExpression connectLine(QStringLiteral("^\\\\(?:c|connect)(?:\\s+(.*))?$"));
    bool inCopyData = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The rows of a COPY ... FROM stdin are data, whatever they look like.
        if (inCopyData) {
            if (line == QLatin1String("\\."))
                inCopyData = false;
            continue;
        }
        if (line.startsWith(QLatin1String("COPY "), Qt::CaseInsensitive)
            && line.endsWith(QLatin1String("FROM stdin;"), Qt::CaseInsensitive)) {
            inCopyData = true;
            continue;
        }
        const QRegularExpressionMatch m = connectLine.match(line);
        if (!m.hasMatch())
            continue;
        // Only the first word after the -reuse-previous switch matters: -reuse-previous=on
        // "dbname='shop'" gives shop. User, host and port are not looked at.
        for (const QString& word : metaCommandWords(m.captured(1))) {
            if (word.startsWith(QLatin1String("-reuse-previous")))
                continue;
            // "-" keeps the database of the connection.
            if (word == QLatin1String("-"))
                break;
            const QString database = databaseOfConnectWord(word);
            if (!database.isEmpty())
                return database;
            // Leaves only the words of this line; later lines are still searched.
            break;
        }
    }
    return {};
}
