// File > Printer Setup: the set-up kept for the session, its dialog, and the script print that
// takes paper, orientation and margins from it.
#include "common/PrinterSetup.h"
#include "shell/uKorvalde.h"
#include "support/ModalHelper.h"
#include "support/ScriptedPrompts.h"
#include "support/Workbench.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Width and height of the first page of a PDF file, in points.
QSizeF pdfPageSize(const QString& fileName)
{
    // A file that cannot be opened, like one without a page box, gives the default QSizeF of -1 by
    // -1. Its height is not greater than its width, so the orientation checks fail instead of
    // passing by accident.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The box must start at 0 0, so the two captured numbers are the width and height themselves
    // and nothing has to be subtracted.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// The session's set-up back to how the program starts it, writing into a file of dir so that
// the dialog can run on a machine without printers.
void fileSetup(const QTemporaryDir& dir)
{
    // This is a reference to the one printer shared by the session, so what a test changes here is
    // still set when the next test runs.
    QPrinter& p = SessionPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    p.setPageOrientation(QPageLayout::Portrait);
    // QMarginsF takes left, top, right, bottom, so the narrow 15 mm margin is the right one.
    p.setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);
}

} // namespace

TEST(PrinterSetup, TheDefaultMarginsReachEveryPrint)
{
    QTemporaryDir dir;
    fileSetup(dir);
    // This printer stands for one that a print creates for itself. It has its own output file
    // before the set-up is applied, which shows that the page layout is taken over but the target
    // is not.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("own.pdf")));
    ApplyPrinterSetup(printer);
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(m.left(), 25, 0.1);
    EXPECT_NEAR(m.top(), 25, 0.1);
    EXPECT_NEAR(m.right(), 15, 0.1);
    EXPECT_NEAR(m.bottom(), 25, 0.1);
    EXPECT_EQ(printer.outputFileName(), dir.filePath(QStringLiteral("own.pdf")))
        << "a print into a named file stays there";
}

TEST(PrinterSetup, WithoutAPrinterTheSetUpAndThePrintSayItAlike)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer installed";
    ScriptedPrompts prompts;
    Workbench wb;
    // An output file left by fileSetup in another test would give the set-up somewhere to print
    // to, and the warning would not come.
    SessionPrinter().setOutputFileName(QString());
    EXPECT_FALSE(Fkorvalde->miPrinterSetup->isEnabled()) << "no connection open";
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    ASSERT_TRUE(Fkorvalde->miPrinterSetup->isEnabled());

    // The expected prompt is queued before the action, because the warning comes up while
    // trigger() is still running.
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("There is no printer installed."));
    Fkorvalde->miPrinterSetup->trigger();
    // With text in the editor, an empty script cannot be the reason why PrintScript returns false.
    w->SqlTabs->CurrentTab()->editor->setText(QStringLiteral("select 1"));
    prompts.expect(ScriptedPrompts::Warning, QStringLiteral("There is no printer installed."));
    EXPECT_FALSE(w->SqlTabs->PrintScript());
    EXPECT_EQ(prompts.pending(), 0);
}

TEST(PrinterSetup, TheDialogChangesWhatTheNextPrintUses)
{
    ScriptedPrompts prompts;
    Workbench wb;
    TFnewSchema* w = wb.open(Workbench::userDetails());
    ASSERT_TRUE(w);
    TSqlTabs* tabs = w->SqlTabs;
    tabs->CurrentTab()->editor->setText(QStringLiteral("select 1;\nselect 2;"));
    QTemporaryDir dir;
    fileSetup(dir);
    const QString portrait = dir.filePath(QStringLiteral("portrait.pdf"));
    ASSERT_TRUE(tabs->PrintScript(portrait));
    const QSizeF before = pdfPageSize(portrait);
    // The later comparison needs a portrait page to start from, so the test stops here if it has
    // none.
    ASSERT_GT(before.height(), before.width());

    // Cancel changes nothing.
    bool shown = false;
    // The callback has to be registered first: trigger() returns after the dialog has closed, so
    // there is no later moment to act on it.
    whenModal([&](QWidget* modal) {
        shown = modal->objectName() == QLatin1String("psdSetupPrinter");
        // Landscape is chosen before the dialog is rejected, so that Cancel has a change to throw
        // away.
        if (auto* landscape = modal->findChild<QRadioButton*>(QStringLiteral("landscape")))
            landscape->click();
        static_cast<QDialog*>(modal)->reject();
    });
    Fkorvalde->miPrinterSetup->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(SessionPrinter().pageLayout().orientation(), QPageLayout::Portrait);

    // OK keeps the landscape paper and the margin typed, and the print follows them.
    bool found = false;
    whenModal([&](QWidget* modal) {
        auto* landscape = modal->findChild<QRadioButton*>(QStringLiteral("landscape"));
        auto* left = modal->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"));
        found = landscape && left;
        // The dialog is accepted even when a control is missing. Otherwise it would stay open and
        // block the test, and the assertion after trigger() would never report the problem.
        if (found) {
            landscape->click();
            // Doubling works in whatever unit the box shows: the 25 mm from fileSetup becomes 50
            // mm, give or take the rounding of the box.
            left->setValue(left->value() * 2);
        }
        static_cast<QDialog*>(modal)->accept();
    });
    Fkorvalde->miPrinterSetup->trigger();
    ASSERT_TRUE(found) << "the page set-up dialog's controls were not found";
    EXPECT_EQ(SessionPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(SessionPrinter().pageLayout().margins(QPageLayout::Millimeter).left(), 50, 0.5);

    const QString landscape = dir.filePath(QStringLiteral("landscape.pdf"));
    ASSERT_TRUE(tabs->PrintScript(landscape));
    const QSizeF after = pdfPageSize(landscape);
    EXPECT_GT(after.width(), after.height());
    // The same paper is turned, not replaced: an A4 page of 595 by 842 points would become 842
    // wide, the former height.
    EXPECT_NEAR(after.width(), before.height(), 1.0);

    // The print without a file name goes where the set-up says.
    ASSERT_TRUE(tabs->PrintScript());
    // The name comes from fileSetup, so this also shows that accepting the dialog left the output
    // file in place.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("setup.pdf"))));
}
