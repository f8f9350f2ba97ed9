#pragma once

// The table editor: a new table typed into a column grid, or an existing table shown on pages
// (columns, key, foreign keys, indexes, checks, triggers, rules, dependencies, permissions) and
// changed in place through Compile, the column dialog, the page buttons and the part editors.

#include "uObjectEditor.h"

#include "common/uDataGrid.h"
#include "sql/uTableEditor.h"

#include <QPointer>

#include <memory>

class QGroupBox;
class QLabel;
class QKeyEvent;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolBar;
class QToolButton;
class TDataGridEditor;
class TFcolumnProperty;
class TResultModel;

class TFtable : public TFobjectEditorOf<TTableModel>
{
public:
    TFtable();
    ~TFtable() override;

    QLineEdit* edtTableName = nullptr;
    QComboBox* cbTablespace = nullptr;
    QGroupBox* gbOptions = nullptr;
    QCheckBox* cbxWithOid = nullptr;
    QCheckBox* cbxTemporary = nullptr;
    QGroupBox* rgTemporaryTable = nullptr;
    QRadioButton* rbPreserveRows = nullptr;
    QRadioButton* rbDeleteRow = nullptr;
    QRadioButton* rbDropTable = nullptr;
    QGroupBox* gbFillFactor = nullptr;
    QCheckBox* cbxFillFactor = nullptr;
    QLabel* lblFillFactor = nullptr;
    QSpinBox* edtFillFactor = nullptr;

    // Fields
    QTableWidget* dbTableFields = nullptr;
    QToolButton* spAddColumn = nullptr;
    QToolButton* spEditColumn = nullptr;
    QToolButton* spDropColumn = nullptr;
    // Primary key
    QLineEdit* edtPrimaryKey = nullptr;
    TListPair* pkLists = nullptr;
    QListWidget* lbAvaliableFieldsPK = nullptr;
    QListWidget* lbSelectedFieldsPK = nullptr;
    QToolButton* spDropPK = nullptr;
    QCheckBox* cbxFillFactorPK = nullptr;
    QSpinBox* edtFillFactorPK = nullptr;
    // The part pages
    QTableWidget* dbForeignKey = nullptr;
    QTableWidget* dbIndex = nullptr;
    QTableWidget* dbCheck = nullptr;
    QTableWidget* dbTrigger = nullptr;
    QTableWidget* dbRule = nullptr;
    QToolButton* spEnableTrigger = nullptr;
    QToolButton* spDisableTrigger = nullptr;
    // Inherits from
    TListPair* inheritLists = nullptr;
    QListWidget* lbInherits = nullptr;
    QListWidget* lbSelectedTables = nullptr;
    // Data: the table's rows, written back through the result grid's editing.
    TResultGrid* dbData = nullptr;
    QToolBar* dbNav = nullptr;
    TDataPageNavigator* dataNavigator = nullptr;
    TDataGridEditor* dataEditor = nullptr;
    QToolButton* sbCommit = nullptr;
    QToolButton* sbRollback = nullptr;

    // Loaders (the apply dialog's refresh calls them by name).
    void LoadColumns();
    void LoadPrimaryKey();
    void LoadForeignKeys();
    void LoadIndexes();
    void LoadChecks();
    void LoadTriggers();
    void LoadRules();
    void FillDependencies();
    // The Data page: the first LimitRowStatement rows, more as the grid reaches the last one.
    void OpenData();
    // End the workspace's transaction: all its pending work, not only the grid's rows.
    void sbCommitClick();
    void sbRollbackClick();

    // Page actions.
    void AddColumn();
    void EditColumn();
    void DropColumn();
    void DropPrimaryKey();
    void DropForeignKey();
    void DropIndex();
    void DropCheck();
    void DropRule();
    void DropTrigger();
    void EnableTrigger(bool enable);
    // A part editor of this table: kind, name (empty: a new one).
    void OpenPartEditor(TBrowserKind kind, const QString& name);

    void AfterCommit() override;

protected:
    void FillPickLists() override;
    void LoadObject() override;
    void PrepareNew() override;
    QString BuildDDL() override;
    QString EditCaption() const override;
    void CommitTarget() override;
    TPermissionTarget PermissionTarget() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showColumns(const QList<TTableColumn>& columns);
    QList<TTableColumn> gridColumns() const;
    void appendGridRow(const TTableColumn& column);
    void dropBlankRows();
    void showKey(const TPrimaryKeyModel& key);
    void showInheritLists(const QList<TTableParent>& parents);
    void showTrigger();
    QString currentText(QTableWidget* grid) const;
    // Code control's gate for the current trigger (nothing to pass while code control is off).
    bool passTriggerGate(TGateVariant variant, bool* readOnly = nullptr);
    PgParams pageParams() const;
    QString tableReference() const;
    QString actionStatement(TTableAction action, const QString& name) const;
    void closeSubEditors(const QString& windowClass);
    void dropPart(QTableWidget* grid, const QString& selectMessage, const QString& question,
                  const std::function<QString(const QString&)>& statement, int code);

    TResultModel* m_dataModel = nullptr;
    std::unique_ptr<TDataPageRows> m_dataRows;
    QMetaObject::Connection m_focusWatch;
    QList<TTableColumn> m_columns; // edit mode: the loaded columns, as the grid shows them
    bool m_createdNew = false;
    QStringList m_schemaTables;
};

// The dialog that adds or changes one column of a table.
class TFcolumnProperty : public QWidget
{
public:
    explicit TFcolumnProperty(QWidget* parent = nullptr);

    QLineEdit* edtName = nullptr;
    QComboBox* cbDomain = nullptr;
    QComboBox* cbDataType = nullptr;
    QSpinBox* edtSize = nullptr;
    QSpinBox* edtPrecision = nullptr;
    QSpinBox* edtArray = nullptr;
    QCheckBox* cbxNotNull = nullptr;
    QLineEdit* edtDefaultValue = nullptr;
    QPlainTextEdit* mComment = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;

    void Init(const TColumnModel& column, int mode, TFobjectEditor* editor);
    void cbDomainChange();
    void cbDataTypeChange();
    TColumnModel Inputs() const;
    void btnCompileClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TColumnModel m_loaded;
    int m_mode = EditorModeNew;
    QPointer<TFobjectEditor> m_editor;
};

extern QPointer<TFcolumnProperty> FcolumnProperty;
