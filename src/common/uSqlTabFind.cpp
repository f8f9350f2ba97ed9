/*
 * Searches text by exact, case-sensitive comparison and provides the two windows that collect what
 * to search for. FindNext remembers its place between calls, while the free functions work from
 * their arguments alone. Replace All gathers its offsets first and changes the text afterwards.
 * The dialogs do no searching: they hold the input fields and pass button clicks on as signals,
 * with findText() and replaceText() giving the current input.
 */
#include "uSqlTabFind.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// With "abab" and "ab" the first call finds start 0 and keeps position 1, the second searches from
// position 3 and finds start 2, and the third finds nothing, gives the message and sets the
// position back to 0. An empty search text returns "not found" without a message and leaves the
// position alone.
TTextFinder::Step TTextFinder::FindNext(const QString& text, const QString& what)
{
    Step step;
    if (what.isEmpty())
        return step;
    const bool findNext = m_position != 0;
    int base = 1;
    QString searched = text;
    if (findNext) {
        // The rest of the text is searched as its own string, so base keeps its 1-based place in
        // the whole text and is added back to the hit below.
        base = m_position + what.size();
        searched = text.mid(base - 1);
    }
    const int p = searched.indexOf(what, 0, Qt::CaseSensitive) + 1;
    if (p < 1) {
        m_position = 0;
        // The wording tells a search that ran out of further matches from one that found nothing
        // from the top.
        step.message = findNext ? QStringLiteral("There is no occurrence for \"%1\"").arg(what)
                                : QStringLiteral("Could not find: %1").arg(what);
        return step;
    }
    m_position = base + p - 1;
    step.found = true;
    step.start = m_position - 1;
    step.length = what.size();
    return step;
}

int FindFirst(const QString& text, const QString& what)
{
    if (what.isEmpty())
        return -1;
    return text.indexOf(what, 0, Qt::CaseSensitive);
}

// Matches do not overlap: "aa" in "aaa" gives only offset 0, because the search resumes at 2. An
// empty search text must return early, since it would match without ever moving forward.
QList<int> ReplaceAllOffsets(const QString& text, const QString& what)
{
    QList<int> offsets;
    if (what.isEmpty())
        return offsets;
    for (int at = text.indexOf(what, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(what, at + int(what.size()), Qt::CaseSensitive))
        offsets << at;
    return offsets;
}

int ReplaceAllIn(QString& text, const QString& what, const QString& with)
{
    const QList<int> offsets = ReplaceAllOffsets(text, what);
    // Going from the last match to the first keeps the remaining offsets valid when the lengths
    // differ: "a" to "bb" in "a,a" changes offset 2, then offset 0, giving "bb,bb".
    for (int k = int(offsets.size()) - 1; k >= 0; --k)
        text.replace(offsets.at(k), what.size(), with);
    return int(offsets.size());
}

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Find"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    // As the default button it also answers Enter in the edit field.
    btnFindNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), edtFind);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    // Signal to signal: a click on Find Next leaves the dialog open, so the search can be
    // repeated.
    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::find);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    resize(380, 90);
}

QString TFindDialog::findText() const { return edtFind->text(); }

TReplaceDialog::TReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("replaceDlg"));
    setWindowTitle(QStringLiteral("Replace"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), edtFind);
    form->addRow(QStringLiteral("Re&place with:"), edtReplace);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnReplaceAll);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    // The three actions only announce the click; the text to change is not known here.
    connect(btnFindNext, &QPushButton::clicked, this, &TReplaceDialog::find);
    connect(btnReplace, &QPushButton::clicked, this, &TReplaceDialog::replace);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TReplaceDialog::replaceAll);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
    resize(420, 140);
}

QString TReplaceDialog::findText() const { return edtFind->text(); }
QString TReplaceDialog::replaceText() const { return edtReplace->text(); }
