/*
 * Writes an export as LDIF: a version line, then for each row an entry named by m_rows, with a
 * line for each value that is not null and a blank line at its end.
 */
#include "LdifDataWriter.h"

#include <QRegularExpression>

QString LdifDataWriter::header()
{
    return QStringLiteral("version: 1\n\n");
}

QString LdifDataWriter::record(const QStringList& cells, const QList<bool>& nulls)
{
    // A value that does not begin and stay in LDIF's safe characters is written in base64.
    static const QRegularExpression safe(QStringLiteral("^[\\x01-\\x09\\x0b\\x0c\\x0e-\\x1f\\x21-\\x39\\x3b\\x3d-\\x7f][\\x01-\\x09\\x0b\\x0c\\x0e-\\x7f]*$"));
    QString r = QStringLiteral("dn: row=%1\n").arg(m_rows);
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (nulls.at(c))
            continue;
        QString name = m_columns.at(c).name;
        // An attribute name takes letters, digits and dashes here: "unit price" becomes
        // "unit-price".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
        // A double colon marks base64: "é" is written as ":: w6k=". The pattern refuses a blank, a
        // colon or "<" at the start but lets a blank at the end through, so that is tested
        // separately.
        const QString& v = cells.at(c);
        if (v.isEmpty() || (safe.match(v).hasMatch() && !v.endsWith(QLatin1Char(' '))))
            r += QStringLiteral("%1: %2\n").arg(name, v);
        else
            r += QStringLiteral("%1:: %2\n").arg(name, QString::fromLatin1(v.toUtf8().toBase64()));
    }
    return r + QLatin1Char('\n');
}

QString LdifDataWriter::footer()
{
    return {};
}
