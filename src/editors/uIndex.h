#pragma once

// The index editor: a unique key, a unique index or a plain index of a table, its columns,
// method, fill factor, condition and comment.

#include "uTablePartEditor.h"

#include "sql/uIndexEditor.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;

class TFindex : public TFcolumnListEditor<TIndexModel>
{
public:
    TFindex();

    QComboBox* cbType = nullptr;
    QLabel* lblIndexType = nullptr;
    QComboBox* cbIndexType = nullptr;
    QCheckBox* cbxDefaultFillFactor = nullptr;
    QLabel* lblFillFactor = nullptr;
    QSpinBox* edtFillFactor = nullptr;
    QGroupBox* gbCondition = nullptr;
    QsciScintilla* smCondition = nullptr;

    void cbTypeChange();

protected:
    void cbTableChange() override;
};
