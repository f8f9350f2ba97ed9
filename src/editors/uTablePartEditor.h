#pragma once

// The frame of the editors of a table's parts (primary key, foreign key, index, check): a name
// box, the table box filled with the schema's tables, and the rules of that box. In edit mode,
// or when the opener names the table (the table editor opening one of its parts), the box is
// locked; choosing another table in it asks the kind for its default name and column lists.

#include "uObjectEditor.h"

#include "sql/uTablePickLists.h"

#include <QComboBox>
#include <QLineEdit>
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
