#pragma once

// The printer set-up kept for the session: File > Printer Setup changes it, and every script
// print takes its printer, paper, orientation and margins from it.

#include <QString>

class QPrinter;
class QWidget;

// What printing and the set-up say when output has nowhere to go.
QString NoPrinterMessage();

// The session's set-up, made on first use: the default printer with its own paper, margins left
// 25, top 25, right 15, bottom 25 mm.
QPrinter& SessionPrinter();

// Output can go somewhere: a printer is installed, or the set-up prints into a file.
bool PrinterAvailable();

// Gives printer the session's printer, paper, orientation and margins. A printer already told
// to write a PDF file keeps doing so.
void ApplyPrinterSetup(QPrinter& printer);

// File > Printer Setup: the page set-up dialog on the session's set-up, or the no-printer
// warning. True when the user accepted the dialog.
bool RunPrinterSetup(QWidget* parent);
