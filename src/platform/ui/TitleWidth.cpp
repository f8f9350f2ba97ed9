#include "TitleWidth.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

int TitleBarWidth(const QString& title)
{
    QString shown = title;
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.endsWith(program))
        shown += QStringLiteral(" \u2014 ") + program;
    // Title bars draw in bold; the icon, three buttons and the margins take about as much again
    // as a short title.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(shown) + 120;
}
