/*
 * Draws a small rounded tile with one or two initials for a kind of object. The caption is first
 * reduced to a lower-case singular key, which decides the colour and the letters and under which
 * the finished icon is cached.
 */
#include "KindIcon.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace {

// "Trigger Functions", "trigger_function", "Triggers Functions" -> "trigger function".
QString kindKey(const QString& caption)
{
    static const QRegularExpression separators(QStringLiteral("[\\s_]+"));
    QStringList words = caption.toLower().split(separators, Qt::SkipEmptyParts);
    for (QString& word : words) {
        // Must be tested before the plain "s", which would turn "indexes" into "indexe".
        if (word.endsWith(QLatin1String("xes")))
            word.chop(2); // indexes
        else if (word.endsWith(QLatin1Char('s')) && word.size() > 3)
            word.chop(1);
    }
    return words.join(QLatin1Char(' '));
}

// The same colour for a kind in every run: qHash mixes in a seed chosen per process.
int hueOf(const QString& key)
{
    // FNV-1a over the UTF-16 units; the unsigned multiplication is meant to wrap.
    quint32 hash = 2166136261u;
    for (const QChar c : key) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return int(hash % 360);
}

} // namespace

QIcon KindIcon(const QString& caption)
{
    static QHash<QString, QIcon> icons;
    const QString key = kindKey(caption);
    if (const auto it = icons.constFind(key); it != icons.constEnd())
        return *it;
    QString initials;
    // "trigger function" gives "TF" and "table" gives "T"; words after the second add nothing.
    for (const QString& word : key.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (initials.size() < 2)
            initials += word.at(0).toUpper();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(hueOf(key), 150, 190));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(initials.size() > 1 ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, initials);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    const QIcon icon(pixmap);
    icons.insert(key, icon);
    return icon;
}
