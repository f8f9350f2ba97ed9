#include "uAbout.h"

#include "sql/uFuncoes.h"

#include <QDesktopServices>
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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    resize(474, 248);
    auto* layout = new QVBoxLayout(this);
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
        lblSite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
        lblSite->setTextFormat(Qt::RichText);
        connect(lblSite, &QLabel::linkActivated, this, [site] { QDesktopServices::openUrl(QUrl(site)); });
    }
    bottom->addWidget(lblSite);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
