/*
 * Declares a form that edits one database view through the shared TViewModel editor base, and a
 * dialog that works on a single column of it. The form overrides the base's LoadObject and
 * PrepareNew. The dialog gets its schema, view, column and editor through Init, since its
 * constructor takes only a parent.
 */
#pragma once

// The view editor and its column comment dialog, over the view model and builders
// (sql/uViewEditor.h).

#include "uObjectEditor.h"

#include "common/uDataGrid.h"
#include "sql/uViewEditor.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QToolBar;
class QToolButton;
class TResultModel;

class TFview : public TFobjectEditorOf<TViewModel>
{
public:
    TFview();
    ~TFview() override;

    QLineEdit* edtViewName = nullptr;
    QsciScintilla* smDefinition = nullptr;
    QTableWidget* dbField = nullptr;
    QToolButton* sbEditField = nullptr;
    QTableWidget* dbRule = nullptr;
    QToolButton* spNewRule = nullptr;
    QToolButton* spEditRule = nullptr;
    QToolButton* spDropRule = nullptr;
    TResultGrid* dbData = nullptr;
    QToolBar* dbNav = nullptr;
    TDataPageNavigator* dataNavigator = nullptr;
    QLabel* lblInfoRows = nullptr;

    void LoadColumns();
    void LoadRules();
    void LoadData();
    void FillDependencies();
    void OpenRuleEditor(const QString& rule);
    void OpenColumnDialog();
    void DropRule();
    void edtViewNameExit();

protected:
    void LoadObject() override;
    void PrepareNew() override;

private:
    void showColumns();
    QString currentRule() const;
    QList<TViewColumn> m_columns;
    TResultModel* m_dataModel = nullptr;
    // Owned through the unique_ptr, so it goes when the editor does; m_dataModel above is a plain
    // pointer that this class's members do not free by themselves.
    std::unique_ptr<TDataPageRows> m_dataRows;
};

// The comment of one column of a view.
class TFcolumnPropertyView : public QDialog
{
public:
    explicit TFcolumnPropertyView(QWidget* parent = nullptr);

    QLineEdit* edtName = nullptr;
    QComboBox* cbDataType = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;

    void Init(const QString& schema, const QString& view, const TViewColumn& column, TFobjectEditor* editor);
    // Compile: nothing happens while the comment is as it was.
    void btnCompileClick();

private:
    QString m_schema;
    QString m_view;
    TViewColumn m_column;
    // Turns null once the editor is destroyed, so test it before use.
    QPointer<TFobjectEditor> m_editor;
};

// Turns null by itself when the dialog is deleted.
extern QPointer<TFcolumnPropertyView> FcolumnPropertyView;
