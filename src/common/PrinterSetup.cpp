#include "PrinterSetup.h"

#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QPrinter* g_printer = nullptr;

// The print engine must go while the application still exists.
void dropSessionPrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

// Without a printer a QPrinter says it writes PDF, but with no file it writes nowhere.
bool writesFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

} // namespace

QString NoPrinterMessage()
{
    return QStringLiteral("There is no printer installed.");
}

QPrinter& SessionPrinter()
{
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        g_printer->setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);
        qAddPostRoutine(dropSessionPrinter);
    }
    return *g_printer;
}

bool PrinterAvailable()
{
    return writesFile(SessionPrinter()) || !QPrinterInfo::defaultPrinter().isNull();
}

void ApplyPrinterSetup(QPrinter& printer)
{
    const QPrinter& setup = SessionPrinter();
    if (!writesFile(printer)) {
        if (writesFile(setup)) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(setup.outputFileName());
        } else if (!setup.printerName().isEmpty()) {
            printer.setPrinterName(setup.printerName());
        }
    }
    // After the printer: choosing one gives it that printer's own paper.
    printer.setPageLayout(setup.pageLayout());
}

bool RunPrinterSetup(QWidget* parent)
{
    if (!PrinterAvailable()) {
        prompts().warning(NoPrinterMessage(), parent);
        return false;
    }
    QPageSetupDialog dialog(&SessionPrinter(), parent);
    dialog.setObjectName(QStringLiteral("psdSetupPrinter"));
    return dialog.exec() == QDialog::Accepted;
}
