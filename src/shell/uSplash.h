#pragma once

// The start-up picture: a borderless window in the middle of the screen.

#include <QWidget>

class TFsplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFsplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
