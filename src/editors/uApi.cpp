/*
 * Carries text between the clipboard and a memo, and translates the positions callers use (lines
 * from 1, characters) into Scintilla's (lines from 0, bytes). Each routine does nothing when it is
 * given no memo.
 */
#include "uApi.h"

#include "uGoToLine.h"

#include <QApplication>
#include <QClipboard>

#include <Qsci/qsciscintilla.h>

void CopyToClipboard(QsciScintilla* memo)
{
    if (memo)
        QApplication::clipboard()->setText(memo->selectedText());
}

void PasteFromClipboard(QsciScintilla* memo)
{
    if (!memo)
        return;
    const QString text = QApplication::clipboard()->text();
    memo->beginUndoAction();
    memo->replaceSelectedText(text);
    memo->endUndoAction();
}

void CutToClipboard(QsciScintilla* memo)
{
    if (!memo)
        return;
    // The copy has to come first: the selected text is gone from the memo once removed.
    CopyToClipboard(memo);
    if (memo->hasSelectedText())
        memo->removeSelectedText();
}

void SelectAllText(QsciScintilla* memo)
{
    if (memo)
        memo->selectAll(true);
}

void ShowGoToLine(QsciScintilla* memo)
{
    if (!memo)
        return;
    int line = 0;
    int index = 0;
    memo->getCursorPosition(&line, &index);
    TFgoToLine::Open(line + 1);
}

void GoToLineOf(QsciScintilla* memo, int line)
{
    if (!memo)
        return;
    const int last = qMax(0, memo->lines() - 1);
    const int target = qBound(0, line - 1, last);
    // The caret keeps its column (as a column on screen, tabs expanded), or stops at the end of
    // a line too short for it.
    const long column = memo->SendScintilla(QsciScintillaBase::SCI_GETCOLUMN,
                                            memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const long position = memo->SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, target, column);
    memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
    memo->ensureLineVisible(target);
    memo->setFocus();
}

void SelectTextRange(QsciScintilla* memo, int start, int length)
{
    if (!memo)
        return;
    // Both ends are measured in UTF-8, where a character may take several bytes: in "éab", start 1
    // and length 1 give from 2 and to 3.
    const QString text = memo->text();
    const long from = QStringView(text).left(start).toUtf8().size();
    const long to = from + QStringView(text).mid(start, length).toUtf8().size();
    memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to);
}
