#pragma once

#include "common/uPadrao.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about box: the product line, the installed programs and the maker's web site.
class TFabout : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFabout(QWidget* parent = nullptr);

    QLabel* imgProduct = nullptr;
    QLabel* lblProduct = nullptr;
    QLabel* lblMaker = nullptr;
    QPlainTextEdit* mProducts = nullptr;
    QLabel* lblSite = nullptr; // hidden when no site address is set
    QPushButton* btnOK = nullptr;
};
