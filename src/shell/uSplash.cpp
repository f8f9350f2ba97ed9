/*
 * Paints the product's drum picture with QPainter alone, without an image file, in two places: the
 * splash window with its texts, and ProductPicture(), which returns it as a pixmap of the size
 * asked for. Both paint the sky first, because it fills the whole area, and the drum over it.
 */
#include "uSplash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <algorithm>

TFsplash::TFsplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Fsplash"));
    setFixedSize(576, 372);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an available area of 1920 by 1040 at the origin, the centres are (959, 519) and
        // (287, 185), so the window moves to (672, 334).
        move(area.center() - rect().center());
    }
}

namespace {

void paintSky(QPainter& p, const QRect& area)
{
    QLinearGradient sky(0, area.top(), 0, area.bottom());
    sky.setColorAt(0.0, QColor(0x1d, 0x3b, 0x5c));
    sky.setColorAt(1.0, QColor(0x3f, 0x7f, 0xb5));
    p.fillRect(area, sky);
}

// A database drum filling `box`.
void paintDrum(QPainter& p, const QRectF& box)
{
    // For a box of 150 by 170, ring is 40 and step 65: the ellipses start at 0, 65 and 130, and
    // the last ends at 170, the box's bottom. They are drawn after the body, whose straight top
    // and bottom edges they cover.
    const qreal ring = box.height() * 40 / 170;
    const qreal step = (box.height() - ring) / 2;
    p.setPen(QPen(QColor(0xdd, 0xe6, 0xee), std::max<qreal>(1.5, box.width() / 50)));
    p.setBrush(QColor(0x33, 0x67, 0x91));
    p.drawRect(box.adjusted(0, ring / 2, 0, -ring / 2));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(box.left(), box.top() + i * step, box.width(), ring));
}

} // namespace

QPixmap ProductPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, pixmap.rect());
    // The drum keeps its proportions (150 by 170) in the middle of the picture.
    const qreal height = std::min<qreal>(size.height() * 0.7, size.width() * 0.8 * 170 / 150);
    // A picture of 300 by 200 gives min(140, 272) = 140 for the height and about 123.5 for the
    // width.
    const qreal width = height * 150 / 170;
    paintDrum(p, QRectF((size.width() - width) / 2, (size.height() - height) / 2, width, height));
    p.end();
    return pixmap;
}

void TFsplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, rect());
    paintDrum(p, QRectF(48, 96, 150, 170));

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
