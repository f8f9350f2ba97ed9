#include "uSplash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TFsplash::TFsplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Fsplash"));
    setFixedSize(576, 372);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TFsplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0.0, QColor(0x1d, 0x3b, 0x5c));
    sky.setColorAt(1.0, QColor(0x3f, 0x7f, 0xb5));
    p.fillRect(rect(), sky);

    // A database drum.
    const QRectF drum(48, 96, 150, 170);
    p.setPen(QPen(QColor(0xdd, 0xe6, 0xee), 3));
    p.setBrush(QColor(0x33, 0x67, 0x91));
    p.drawRect(drum.adjusted(0, 20, 0, -20));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(drum.left(), drum.top() + i * 55, drum.width(), 40));

    QFont title = font();
    title.setPointSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(220, 110, 340, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Korvalde"));

    QFont sub = font();
    sub.setPointSize(14);
    p.setFont(sub);
    p.drawText(QRect(224, 185, 340, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Powerfull for PostgreSQL"));

    QFont maker = font();
    maker.setPointSize(11);
    p.setFont(maker);
    p.drawText(QRect(0, height() - 50, width(), 30), Qt::AlignCenter,
               QStringLiteral("Nortavel Software - Brasil"));
}
