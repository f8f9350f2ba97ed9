#pragma once

// Find and replace in an SQL tab: the search rules, apart from the editor, and the two dialogs.

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;

// One step of Find. The find position is the 1-based start of the last match (0: the next
// search starts at the beginning of the text). After a match the search goes on behind it;
// when nothing more is found the user is told and the next search starts again at the top.
class TTextFinder
{
public:
    struct Step
    {
        bool found = false;
        int start = 0;  // 0-based offset of the match in the text
        int length = 0;
        QString message; // what to tell the user when nothing was found
    };

    int position() const { return m_position; }
    void Reset() { m_position = 0; }
    Step FindNext(const QString& text, const QString& what);

private:
    int m_position = 0;
};

// 0-based offset of the first occurrence (exact, case-sensitive), -1 when there is none.
int FindFirst(const QString& text, const QString& what);
// The 0-based offsets Replace All replaces: every occurrence once, left to right, the search
// resuming after each one, so that a replacement holding the searched text cannot loop.
QList<int> ReplaceAllOffsets(const QString& text, const QString& what);
// The text after Replace All; returns the count.
int ReplaceAllIn(QString& text, const QString& what, const QString& with);

// The Find dialog of the workspace.
class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);
    QString findText() const;
    QLineEdit* edtFind;
    QPushButton* btnFindNext;
    QPushButton* btnCancel;

signals:
    void find();
};

// The Replace dialog of the workspace.
class TReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);
    QString findText() const;
    QString replaceText() const;
    QLineEdit* edtFind;
    QLineEdit* edtReplace;
    QPushButton* btnFindNext;
    QPushButton* btnReplace;
    QPushButton* btnReplaceAll;
    QPushButton* btnCancel;

signals:
    void find();
    void replace();
    void replaceAll();
};
