#pragma once

// The twelve rename dialogs: one form over the plain rename builder (sql/uRenameObject), told
// apart by a row of the rename table (class, caption, the current name's label and input, the
// refusal of an empty or unchanged name). The table's dialog is a plain form, centred on the
// screen, whose Esc closes it whether or not it is active; the others take the base dialog's
// ways.

#include "uObjectDialog.h"

class QLineEdit;
class QPushButton;

struct TRenameDialogDef
{
    TBrowserKind kind;
    QString windowClass;  // "TFrenameUser"
    QString caption;      // "Rename User"
    QString label;        // "User:"
    QString nameInput;    // "edtUserName"
    QString emptyMessage; // "Enter the new name of the user!"
    bool plainForm = false;
};

// The row of a kind that renames; nullptr for any other kind.
const TRenameDialogDef* RenameDialogDef(TBrowserKind kind);

class TFrenameObject : public TFobjectDialog
{
    Q_OBJECT
public:
    explicit TFrenameObject(const TRenameDialogDef& def);
    ~TFrenameObject() override;

    const TRenameDialogDef& Def() const { return m_def; }

    QLineEdit* edtName = nullptr; // the row's read-only input (edtUserName...)
    QLineEdit* edtRenameTo = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;

    // Compile: true when the rename was committed.
    bool btnCompileClick();

protected:
    bool InitDialog() override;
    void Place() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRenameDialogDef m_def;
};
