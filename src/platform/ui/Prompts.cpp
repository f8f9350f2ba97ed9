/*
 * Shows the real message boxes and file dialogs behind a service that can be swapped at run time.
 * Callers fetch the current service, which is the installed one or else the built-in dialogs. All
 * the built-in message boxes go through one helper that picks the owner window, the default button
 * and a width that fits the caption; the file dialogs share only the choice of owner. A separate
 * helper turns pipe-separated filters into Qt's form before they are passed in.
 */
#include "Prompts.h"

#include "TitleWidth.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// An explicit parent wins. After it comes the active modal dialog, so that a prompt raised from a
// dialog sits above that dialog and not merely above the window beneath. The result is null when
// the program has no active window.
QWidget* ownerOf(QWidget* parent)
{
    if (parent)
        return parent;
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// A message box sizes itself to its text, and the window manager shortens a caption that does
// not fit its title bar: "3 row(s) exported." left "Infor...valde" of "Information — Korvalde".
QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preselected,
                                QWidget* parent)
{
    QMessageBox box(icon, caption, text, buttons, ownerOf(parent));
    // NoButton leaves the choice of default button to QMessageBox.
    if (preselected != QMessageBox::NoButton)
        box.setDefaultButton(preselected);
    // The spacer goes into a new row below the existing ones and spans all columns, so its width
    // is a minimum for the whole box while its height of 0 adds no line. The layout takes
    // ownership of it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return QMessageBox::StandardButton(box.exec());
}

class DialogPrompts : public Prompts
{
public:
    void warning(const QString& text, QWidget* parent) override
    {
        ask(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, QMessageBox::NoButton, parent);
    }
    void information(const QString& text, QWidget* parent) override
    {
        ask(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, QMessageBox::NoButton,
            parent);
    }
    void informationTitled(const QString& caption, const QString& text, QWidget* parent) override
    {
        ask(QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::NoButton, parent);
    }
    Answer question(const QString& text, QWidget* parent, Answer preselected) override
    {
        // Only No moves the default button; Yes and Cancel both preselect Yes.
        auto b = ask(QMessageBox::Question, QStringLiteral("Question"), text, QMessageBox::Yes | QMessageBox::No,
                     preselected == No ? QMessageBox::No : QMessageBox::Yes, parent);
        // Everything but Yes counts as No, including a box closed with Escape.
        return b == QMessageBox::Yes ? Yes : No;
    }
    Answer questionTitled(const QString& caption, const QString& text, QWidget* parent, Answer preselected) override
    {
        auto b = ask(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                     preselected == No ? QMessageBox::No : QMessageBox::Yes, parent);
        return b == QMessageBox::Yes ? Yes : No;
    }
    Answer questionCancel(const QString& text, QWidget* parent) override
    {
        auto b = ask(QMessageBox::Question, QStringLiteral("Question"), text,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, parent);
        if (b == QMessageBox::Yes)
            return Yes;
        if (b == QMessageBox::No)
            return No;
        // Closing the box without choosing a button ends here too.
        return Cancel;
    }
    QString openFileName(const QString& caption, const QString& filter, const QString& directory,
                         QWidget* parent) override
    {
        return QFileDialog::getOpenFileName(ownerOf(parent), caption, directory, filter);
    }
    QString saveFileName(const QString& caption, const QString& filter, const QString& directory,
                         const QString& defaultSuffix, QWidget* parent) override
    {
        // A dialog object is used because the static getSaveFileName takes no default suffix, the
        // ending added to a name typed without one.
        QFileDialog dialog(ownerOf(parent), caption, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
};

DialogPrompts g_dialogs;
// Not owned: an installed service must outlive its use, or be replaced with nullptr before it is
// destroyed.
Prompts* g_current = nullptr;

} // namespace

Prompts& Prompts::instance() { return g_current ? *g_current : g_dialogs; }
void Prompts::install(Prompts* prompts) { g_current = prompts; }

QString Prompts::qtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs of caption and patterns. A last part without a partner is dropped:
    // "A|*.a|B" gives just "A (*.a)", and an empty filter gives an empty string.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt separates patterns with blanks, so "*.sql;*.txt" becomes "(*.sql *.txt)". The
        // replacement works on a copy because parts is const.
        const QString patterns = QStringLiteral("(%1)").arg(QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
        // "Tar files (*.tar)|*.tar" already shows its patterns.
        out << (parts[i].endsWith(patterns) ? parts[i] : parts[i] + QLatin1Char(' ') + patterns);
    }
    return out.join(QStringLiteral(";;"));
}
