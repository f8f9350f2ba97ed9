/*
 * Builds the about box in its constructor: the picture on the left, and the product line, maker,
 * program list and bottom row on the right. The box keeps no state beyond its widgets, and the
 * site address is read once, while it is being built.
 */
#include "uAbout.h"

#include "shell/WebService.h"
#include "shell/uSplash.h"
#include "sql/uFuncoes.h"

#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

TFabout::TFabout(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("Fabout"));
    setWindowTitle(QStringLiteral("About"));
    // CustomizeWindowHint switches off the default title bar hints, so the buttons and menus
    // wanted have to be named one by one.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    resize(474, 248);
    auto* outer = new QHBoxLayout(this);
    // The product's picture down the left side, stretched to the box's height.
    imgProduct = new QLabel(this);
    imgProduct->setObjectName(QStringLiteral("imgProduct"));
    imgProduct->setPixmap(ProductPicture(QSize(120, 240)));
    imgProduct->setScaledContents(true);
    imgProduct->setFixedWidth(120);
    imgProduct->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    outer->addWidget(imgProduct);
    auto* layout = new QVBoxLayout;
    outer->addLayout(layout, 1);
    lblProduct = new QLabel(QStringLiteral("Korvalde 1.3.7.45 - Powerfull for PostgreSQL"), this);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    QFont big = lblProduct->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    lblProduct->setFont(big);
    layout->addWidget(lblProduct);
    lblMaker = new QLabel(QStringLiteral("Nortavel, 2008-2026"), this);
    lblMaker->setObjectName(QStringLiteral("lblMaker"));
    layout->addWidget(lblMaker);
    auto* group = new QGroupBox(QStringLiteral("Installed Products"), this);
    auto* groupLayout = new QVBoxLayout(group);
    mProducts = new QPlainTextEdit(group);
    mProducts->setObjectName(QStringLiteral("mProducts"));
    mProducts->setReadOnly(true);
    mProducts->setPlainText(QStringLiteral("Korvalde\nBackup Wizard\nRestore Wizard"));
    groupLayout->addWidget(mProducts);
    layout->addWidget(group, 1);
    auto* bottom = new QHBoxLayout;
    lblSite = new QLabel(this);
    lblSite->setObjectName(QStringLiteral("lblSite"));
    const QString site = GetWebServiceUrl();
    if (site.isEmpty()) {
        lblSite->hide();
    } else {
        // The address is escaped because it lands inside HTML, both as the link target and as the
        // visible text.
        lblSite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
        lblSite->setTextFormat(Qt::RichText);
        // The label does not open links by itself; going through OpenWebPage gives the user a
        // warning when no browser starts. The address is captured by value because the local
        // variable is gone by the time of a click.
        connect(lblSite, &QLabel::linkActivated, this, [this, site] { OpenWebPage(QUrl(site), this); });
    }
    bottom->addWidget(lblSite);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    // Subtracting the box's own centre turns the screen's centre into a top-left corner. On a free
    // area of 1920 by 1080 at the origin, (959, 539) minus (236, 123) puts the 474 by 248 box at
    // (723, 416).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
