#pragma once

// The function editor and what it shares with the trigger function editor: the Properties page
// of a routine (name, result, language, body, the three behaviour inputs) over one model and one
// set of builders (sql/uFunctionEditor.h).

#include "uObjectEditor.h"

#include "sql/uFunctionEditor.h"

class QGroupBox;
class QRadioButton;
class QTableWidget;
class QToolButton;

class TFroutineEditor : public TFobjectEditorOf<TFunctionModel>
{
public:
    TFroutineEditor(TBrowserKind kind, TEditorModelDef<TFunctionModel> def);

    QLineEdit* edtName = nullptr;
    QRadioButton* rbSingleValue = nullptr;
    QRadioButton* rbSetOfValues = nullptr;
    QComboBox* cbReturnType = nullptr;
    QComboBox* cbLanguage = nullptr;
    QsciScintilla* smDefinition = nullptr;
    QCheckBox* cbxReturnNull = nullptr;
    QCheckBox* cbxExecuteWithPrivileges = nullptr;
    QGroupBox* rgReplaceMultiple = nullptr;

    // The language-change handler: a new routine's Definition gets the language's template.
    void SetTemplate();
    void LoadLanguages();

protected:
    // The Properties page; extra goes between the result and the Definition (the argument grid).
    QWidget* BuildProperties(QWidget* extra);
    TPermissionTarget PermissionTarget() const override;
    void CommitTarget() override;
    // Enter in the Definition writes the line break the loaded body uses: an edit adds no
    // other kind to it.
    void LoadObject() override;
    // Under code control a rename renames the backup copy and the control rows too.
    QStringList BuildScript() override;
};

class TFfunction : public TFroutineEditor
{
public:
    TFfunction();

    QTableWidget* dbArgument = nullptr;
    QToolButton* spAddArgument = nullptr;
    QToolButton* spRemoveArgument = nullptr;

    void spAddArgumentClick();
    void spRemoveArgumentClick();
    void LoadReturnTypes();
    void FillDependencies();

protected:
    void FillPickLists() override;
    void LoadObject() override;

private:
    QList<TFunctionArgument> gridArguments() const;
    void showArguments(const QList<TFunctionArgument>& arguments);
    void lockArguments(bool locked);
    QStringList m_typeNames; // dbDataType's items
};
