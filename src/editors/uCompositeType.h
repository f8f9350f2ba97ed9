#pragma once

// The composite type editor: a grid of attributes (name, type, array dimensions, size,
// precision), the objects that use the type and those it uses, comment and DDL.

#include "uObjectEditor.h"

#include "sql/uCompositeTypeEditor.h"

class QGroupBox;
class QTableWidget;

class TFcompositeType : public TFobjectEditorOf<TCompTypeModel>
{
public:
    TFcompositeType();

    QLineEdit* edtName = nullptr;
    QTableWidget* dbColumns = nullptr;
    QPushButton* spAddCollumn = nullptr;
    QPushButton* spAddColumnBelow = nullptr;
    QPushButton* spAddColumnAbove = nullptr;
    QPushButton* spRemoveColumn = nullptr;
    // The types the grid's type cells offer: the fixed names, then the schema's domains.
    QStringList TypeItems;

    void spAddCollumnClick();
    void spAddColumnBelowClick();
    void spAddColumnAboveClick();
    void spRemoveColumnClick();
    void FillDependencies();

protected:
    void FillPickLists() override;
    void LoadObject() override;
    void PrepareNew() override;

private:
    void insertRow(int row);
    QList<TCompTypeAttribute> readGrid() const;
    void writeGrid(const QList<TCompTypeAttribute>& attributes);
};
