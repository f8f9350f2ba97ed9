#pragma once

// The primary key editor: a table's primary key, its columns, fill factor and comment. The
// table editor opens it with its table given, which locks the table box.

#include "uTablePartEditor.h"

#include "sql/uPrimaryKeyEditor.h"

class QCheckBox;
class QGroupBox;
class QSpinBox;

class TFprimaryKey : public TFcolumnListEditor<TPrimaryKeyModel>
{
public:
    TFprimaryKey();

    QCheckBox* cbxDefFillFactor = nullptr;
    QSpinBox* edtFillFactor = nullptr;

    void FillDependencies();

protected:
    void cbTableChange() override;
};
