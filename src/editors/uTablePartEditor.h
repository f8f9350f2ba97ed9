#pragma once

// The frame of the editors of a table's parts (primary key, foreign key, index, check): a name
// box, the table box filled with the schema's tables, and the rules of that box. In edit mode,
// or when the opener names the table (the table editor opening one of its parts), the box is
// locked; choosing another table in it asks the kind for its default name and column lists.

#include "uEditorBlocks.h"
#include "uObjectEditor.h"

#include "sql/uTablePickLists.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

template <typename Model>
class TFtablePartEditor : public TFobjectEditorOf<Model>
{
public:
    QLineEdit* edtName = nullptr;
    QComboBox* cbTable = nullptr;

protected:
    // firstTable: a new object without a given table starts on the schema's first table (else
    // on none).
    TFtablePartEditor(TBrowserKind kind, TEditorModelDef<Model> def, bool firstTable)
        : TFobjectEditorOf<Model>(kind, std::move(def)), m_firstTable(firstTable)
    {
        edtName = new QLineEdit;
        edtName->setObjectName(QStringLiteral("edtName"));
        edtName->setMaxLength(64);
        cbTable = new QComboBox;
        cbTable->setObjectName(QStringLiteral("cbTable"));
        this->bind(cbTable, &Model::table);
        this->bind(edtName, &Model::name);
        QObject::connect(cbTable, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_showing)
                cbTableChange();
        });
    }

    // The table box's change: the default name (for the table box's table) and the lists.
    virtual void cbTableChange() = 0;
    // The lists of the table the model shows, after a load.
    virtual void ShowTableLists() {}
    QString TableName() const { return cbTable->currentText(); }

    void FillPickLists() override
    {
        const QSignalBlocker blocker(cbTable);
        cbTable->clear();
        cbTable->addItems(EditorTableNames(this->Connection(), this->SchemaName));
        cbTable->setCurrentIndex(-1);
    }
    void LoadObject() override
    {
        m_showing = true;
        try {
            TFobjectEditorOf<Model>::LoadObject();
        } catch (...) {
            m_showing = false;
            throw;
        }
        // An object of a relation the box does not offer (a materialized view, a foreign
        // table) shows its relation all the same: an empty box would read as another table.
        if (const QString& table = this->Loaded.table; !table.isEmpty() && cbTable->findText(table) < 0) {
            const QSignalBlocker blocker(cbTable);
            cbTable->addItem(table);
            cbTable->setCurrentIndex(cbTable->findText(table));
        }
        m_showing = false;
        cbTable->setEnabled(false);
        ShowTableLists();
    }
    void PrepareNew() override
    {
        m_showing = true;
        TFobjectEditorOf<Model>::PrepareNew();
        m_showing = false;
        if (!this->Target.table.isEmpty()) {
            cbTable->setEnabled(false);
        } else if (m_firstTable && cbTable->count() > 0) {
            const QSignalBlocker blocker(cbTable);
            cbTable->setCurrentIndex(0);
        }
        cbTableChange();
    }

private:
    bool m_firstTable;
    bool m_showing = false;
};

// A key or an index over columns of its table (Model::columns, in their order): the Available and
// Selected lists with their captions, filled from the table box's table. The kind lays out
// ColumnCaptions and columnLists where it wants them.
template <typename Model>
class TFcolumnListEditor : public TFtablePartEditor<Model>
{
public:
    TListPair* columnLists = nullptr;
    QListWidget* lbAvailableFields = nullptr;
    QListWidget* lbSelectedFields = nullptr;
    QPushButton* spAddColumn = nullptr;
    QPushButton* spRemoveColumn = nullptr;

protected:
    // addWarning: the message of Add with no available column chosen.
    TFcolumnListEditor(TBrowserKind kind, TEditorModelDef<Model> def, bool firstTable, const QString& addWarning)
        : TFtablePartEditor<Model>(kind, std::move(def), firstTable)
    {
        columnLists = new TListPair({QStringLiteral("lbAvailableFields"), QStringLiteral("lbSelectedFields"),
                                     QStringLiteral("spAddColumn"), QStringLiteral("spRemoveColumn"), QString(),
                                     QString(), addWarning, QStringLiteral("Select a column to remove!")});
        lbAvailableFields = columnLists->available();
        lbSelectedFields = columnLists->selected();
        spAddColumn = columnLists->addButton();
        spRemoveColumn = columnLists->removeButton();
        spAddColumn->setToolTip(QStringLiteral("Add"));
        spRemoveColumn->setToolTip(QStringLiteral("Remove"));
        ColumnCaptions = new QHBoxLayout;
        ColumnCaptions->addWidget(new QLabel(QStringLiteral("Available Fieds")));
        ColumnCaptions->addStretch(1);
        ColumnCaptions->addWidget(new QLabel(QStringLiteral("Selected Fields")));

        this->bindCustom(
            columnLists, [this](Model& m) { m.columns = columnLists->selectedNames(); },
            [this](const Model& m) { columnLists->setSelected(m.columns); });
        QObject::connect(columnLists, &TListPair::changed, this, [this] {
            this->wp_modificou();
            if (lbAvailableFields->count() > 0)
                lbAvailableFields->setCurrentRow(0);
        });
    }

    // Another table: its columns all available again.
    void ClearColumnLists()
    {
        columnLists->setSelected({});
        ShowTableLists();
    }
    void ShowTableLists() override
    {
        const QStringList all = EditorTableColumns(this->Connection(), this->SchemaName, this->TableName());
        const QStringList selected = columnLists->selectedNames();
        QStringList rest;
        for (const QString& name : all)
            if (!selected.contains(name))
                rest << name;
        columnLists->setOrder(all);
        columnLists->setAvailable(rest);
    }

    QHBoxLayout* ColumnCaptions = nullptr;
};
