#include "FocusedEdit.h"

#include "uCommandDispatch.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace {

// The whole value: a grid's display text may be cut short for drawing, its edit text is not.
QString cellText(const QModelIndex& index)
{
    const QVariant edit = index.data(Qt::EditRole);
    return (edit.isValid() ? edit : index.data(Qt::DisplayRole)).toString();
}

bool columnHidden(const QAbstractItemView* view, int column)
{
    const auto* table = qobject_cast<const QTableView*>(view);
    return table && table->isColumnHidden(column);
}

void toClipboard(const QString& text)
{
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// The text editors of Qt take the same six commands by the same names; a read-only one is not
// changed by any of them (a line edit's cut would delete).
template <typename Edit>
void runOnTextEdit(Edit* edit, int code)
{
    if (code == Cmd::Copy)
        edit->copy();
    else if (code == Cmd::SelectAll)
        edit->selectAll();
    if (edit->isReadOnly())
        return;
    switch (code) {
    case Cmd::Cut: edit->cut(); break;
    case Cmd::Paste: edit->paste(); break;
    case Cmd::Undo: edit->undo(); break;
    case Cmd::Redo: edit->redo(); break;
    default: break;
    }
}

void runOnMemo(QsciScintilla* memo, int code)
{
    const bool editable = !memo->isReadOnly();
    switch (code) {
    case Cmd::Copy:
        if (memo->hasSelectedText())
            memo->copy();
        break;
    case Cmd::Cut:
        if (editable)
            memo->cut();
        break;
    case Cmd::Paste:
        if (editable)
            memo->paste();
        break;
    case Cmd::SelectAll: memo->selectAll(true); break;
    case Cmd::Undo:
        if (editable)
            memo->undo();
        break;
    case Cmd::Redo:
        if (editable)
            memo->redo();
        break;
    default: break;
    }
}

// Hidden columns are left out; the rows come in row order, the cells in column order.
QString itemViewCopyText(const QAbstractItemView* view)
{
    const QItemSelectionModel* selection = view->selectionModel();
    QMap<int, QMap<int, QString>> rows; // row -> column -> text, both in order
    if (selection) {
        for (const QModelIndex& index : selection->selectedIndexes())
            if (!columnHidden(view, index.column()))
                rows[index.row()][index.column()] = cellText(index);
    }
    if (rows.size() <= 1) {
        const QModelIndex current = view->currentIndex();
        return current.isValid() ? cellText(current) : QString();
    }
    QStringList lines;
    for (const QMap<int, QString>& cells : std::as_const(rows))
        lines << QStringList(cells.values()).join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool RunEditCommand(QWidget* widget, int code)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        widget = combo->lineEdit();
    if (auto* memo = qobject_cast<QsciScintilla*>(widget)) {
        runOnMemo(memo, code);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        runOnTextEdit(edit, code);
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        runOnTextEdit(edit, code);
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        runOnTextEdit(edit, code);
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        if (code == Cmd::Copy)
            toClipboard(itemViewCopyText(view));
        else if (code == Cmd::SelectAll)
            view->selectAll();
        return true;
    }
    return false;
}
