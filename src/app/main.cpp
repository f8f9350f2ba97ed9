// The workbench's main block.
#include "shell/uDmconexao.h"
#include "shell/uErrorFound.h"
#include "shell/uExecuteStatement.h"
#include "shell/uKorvalde.h"
#include "shell/uSplash.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    // Exceptions no code caught reach the error report through its notify().
    TKorvaldeApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalde"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvalde"));
    InstallExecuteStatementWindow();

    auto* mainWindow = new TFkorvalde;
    auto* connections = new TdmConexao;

    {
        TFsplash splash;
        splash.show();
        splash.repaint();
        QEventLoop wait;
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // Without a window manager nothing maximizes a window: start at the screen's size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow->setGeometry(screen->availableGeometry());
    mainWindow->showMaximized();
    const int result = app.exec();

    delete mainWindow;
    delete connections;
    RemoveExecuteStatementWindow();
    return result;
}
