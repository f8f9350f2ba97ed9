#pragma once

// The foreign key editor: a table's foreign key, the referenced table and columns, the actions,
// match type, deferrability and comment.

#include "uTablePartEditor.h"

#include "sql/uForeignKeyEditor.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TFforeignKey : public TFtablePartEditor<TForeignKeyModel>
{
public:
    TFforeignKey();

    TListPair* tableColumns = nullptr;
    QListWidget* lbAvailableFieldsTable = nullptr;
    QListWidget* lbSelectedFieldsTable = nullptr;
    QPushButton* spAddColumn = nullptr;
    QPushButton* spRemoveColumn = nullptr;
    QComboBox* cbTableReference = nullptr;
    TListPair* referenceColumns = nullptr;
    QListWidget* lbAvailableFieldsFK = nullptr;
    QListWidget* lbSelectedFieldsFK = nullptr;
    QPushButton* spAddColumnFK = nullptr;
    QPushButton* spRemoveColumnFK = nullptr;
    QComboBox* cbDeleteAction = nullptr;
    QComboBox* cbUpdateAction = nullptr;
    QComboBox* cbMatchType = nullptr;
    QCheckBox* cbDeferrable = nullptr;
    QLabel* lblCheckTime = nullptr;
    QComboBox* cbCheckTime = nullptr;

    void cbTableReferenceChange();

protected:
    void FillPickLists() override;
    void PrepareNew() override;
    void cbTableChange() override;
    void ShowTableLists() override;

private:
    // The referenced table the box shows: its schema and name.
    QStringList referenced() const;
    void showAvailable(TListPair* lists, const QString& schema, const QString& table);
};
