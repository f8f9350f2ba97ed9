// The message boxes of the prompt service as the user meets them: each key answers what its
// button says, and a box is wide enough for its whole title bar however short its text.

#include "platform/ui/Prompts.h"
#include "platform/ui/TitleWidth.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

TEST(PromptDialogs, KeysAnswerAndTheTitleBarFits)
{
    // The display name belongs to the whole application, so it is kept here and put back after the
    // last box.
    const QString savedName = QGuiApplication::applicationDisplayName();
    // Qt can add this name to the title shown in the title bar, though windowTitle() does not
    // contain it. A box therefore needs more room than its own title suggests.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvalde"));
    // Called before instance(), so that the boxes come from the service as it stands after the
    // null install.
    Prompts::install(nullptr);
    Prompts& prompts = Prompts::instance();

    const struct
    {
        const char* what;
        // All the boxes are called through one signature. Those without an answer return -1
        // themselves, so for them the real checks are the title, the width and that the key closes
        // the box.
        std::function<int()> ask;
        Qt::Key key;
        int answer; // -1: a box without an answer
        const char* title;
    } cases[] = {
        {"No is the default", [&] { return int(prompts.question(QStringLiteral("Drop language c?"), nullptr, Prompts::No)); },
         Qt::Key_Return, Prompts::No, "Question"},
        {"Yes is the default", [&] { return int(prompts.question(QStringLiteral("Reindex table t?"), nullptr, Prompts::Yes)); },
         Qt::Key_Return, Prompts::Yes, "Question"},
        {"Esc is No", [&] { return int(prompts.question(QStringLiteral("Drop view v?"), nullptr, Prompts::Yes)); },
         Qt::Key_Escape, Prompts::No, "Question"},
        {"Esc is Cancel", [&] { return int(prompts.questionCancel(QStringLiteral("Apply your changes?"), nullptr)); },
         Qt::Key_Escape, Prompts::Cancel, "Question"},
        {"Yes is the default of three", [&] { return int(prompts.questionCancel(QStringLiteral("Save?"), nullptr)); },
         Qt::Key_Return, Prompts::Yes, "Question"},
        {"a warning", [&] { prompts.warning(QStringLiteral("No!"), nullptr); return -1; }, Qt::Key_Return, -1,
         "Warning"},
        {"a titled message", [&] { prompts.informationTitled(QStringLiteral("Rows of the table"), QStringLiteral("3"), nullptr); return -1; },
         Qt::Key_Escape, -1, "Rows of the table"},
        {"information", [&] { prompts.information(QStringLiteral("3 row(s) exported."), nullptr); return -1; },
         Qt::Key_Return, -1, "Information"},
        {"a titled question, No the default", [&] { return int(prompts.questionTitled(QStringLiteral("Warning"), QStringLiteral("Remove?"), nullptr, Prompts::No)); },
         Qt::Key_Return, Prompts::No, "Warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString title;
        int width = 0;
        // This has to be arranged before ask(), which blocks until its box is closed. The callback
        // runs while the box is open and stores what it sees in the two locals.
        whenModal([&](QWidget* box) {
            title = box->windowTitle();
            width = box->width();
            // No widget may have the focus when the window system has not activated the box; the
            // key then goes to the box itself.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            // The key comes last because it closes the box; title and width have to be read before
            // that.
            QTest::keyClick(target, c.key);
        });
        // The box is shown inside this call, so the title and width are filled in only once it has
        // returned.
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_GE(width, TitleBarWidth(title));
    }
    QGuiApplication::setApplicationDisplayName(savedName);
}
