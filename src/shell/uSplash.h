#pragma once

// The start-up picture: a borderless window in the middle of the screen.

#include <QPixmap>
#include <QWidget>

// The product's picture (a database drum on a sky), drawn to fill size: the splash and the
// about box show it.
QPixmap ProductPicture(const QSize& size);

class TFsplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFsplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
