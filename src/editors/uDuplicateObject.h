#pragma once

// The nine duplicate dialogs: one form over the plain duplicate builder (sql/uDuplicateObject),
// told apart by a row of the duplicate table (class, caption, the new name's label and input,
// the empty-name message, whether a target schema is picked and data copied). The source is
// read once, when the dialog opens; the DDL page is written again on each visit.

#include "uObjectDialog.h"

#include "sql/uDuplicateObject.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QsciScintilla;
class SqlHighlighter;

struct TDuplicateDialogDef
{
    TBrowserKind kind;
    QString windowClass;  // "TFduplicateTable"
    QString caption;      // "Duplicate Table"
    QString label;        // "New Table Name:"
    QString nameInput;    // "edtTableName"
    QString emptyMessage; // "Enter the table name !"
    bool targetSchema = true; // the cbSchema combo
    bool copyData = false;    // the "Copy Data" box
};

// The row of a kind that duplicates; nullptr for any other kind.
const TDuplicateDialogDef* DuplicateDialogDef(TBrowserKind kind);

class TFduplicateObject : public TFobjectDialog
{
    Q_OBJECT
public:
    explicit TFduplicateObject(const TDuplicateDialogDef& def);
    ~TFduplicateObject() override;

    const TDuplicateDialogDef& Def() const { return m_def; }

    QTabWidget* pcProperties = nullptr;
    QComboBox* cbSchema = nullptr;  // nullptr without a target schema
    QLineEdit* edtName = nullptr;   // the row's input (edtTableName...)
    QCheckBox* cbxCopyData = nullptr; // tables only
    QsciScintilla* smDDL = nullptr;
    SqlHighlighter* ssqlSyn = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;

    // What the inputs say.
    TDuplicateInputs Inputs() const;
    // Compile: true when the copy was committed.
    bool btnCompileClick();

protected:
    bool InitDialog() override;

private:
    TDuplicateDialogDef m_def;
    TDuplicateSource m_source;
    int m_ddlPage = -1;
};
