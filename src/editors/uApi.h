#pragma once

// Clipboard, selection and go-to-line routines shared by the memos of the object editors and
// the SQL tabs of the workspace.

class QsciScintilla;

// The selected text to the clipboard (an empty selection puts an empty text).
void CopyToClipboard(QsciScintilla* memo);
// The clipboard's text replaces the selection, or goes in at the caret, as one undoable edit.
void PasteFromClipboard(QsciScintilla* memo);
// As CopyToClipboard, then the selection is deleted when there is one.
void CutToClipboard(QsciScintilla* memo);
// Selects the whole text.
void SelectAllText(QsciScintilla* memo);
// Opens the go-to-line dialog with the memo's caret line (1-based) in its box, selected.
void ShowGoToLine(QsciScintilla* memo);
// Selects length characters from the 0-based character offset start (the memo counts bytes).
void SelectTextRange(QsciScintilla* memo, int start, int length);
// Moves the caret to the 1-based line (kept within the text), in the column it stood in as far
// as that line reaches, and focuses the memo.
void GoToLineOf(QsciScintilla* memo, int line);
