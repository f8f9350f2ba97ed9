#pragma once

// The tip-of-the-day dialog of the main window.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class TTipOfTheDay : public QDialog
{
    Q_OBJECT
public:
    explicit TTipOfTheDay(QWidget* parent = nullptr);

    static const QStringList& tips();

    QCheckBox* cbShowTips = nullptr;   // "&Show Tips on Startup"
    QPushButton* btnNextTip = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblTip = nullptr;

    int currentTip() const { return m_current; }
    void nextTip();

private:
    int m_current = 0;
};
