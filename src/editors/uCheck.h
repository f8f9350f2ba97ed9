#pragma once

// The check constraint editor: a table's check, its condition and comment.

#include "uTablePartEditor.h"

#include "sql/uCheckEditor.h"

class QListWidget;
class QListWidgetItem;

class TFcheck : public TFtablePartEditor<TCheckModel>
{
public:
    TFcheck();

    QsciScintilla* smCondition = nullptr;
    QListWidget* lbFields = nullptr;

    // A double-click on a field: its name at the end of the condition.
    void lbFieldsDblClick(QListWidgetItem* item);

protected:
    void cbTableChange() override;
    void ShowTableLists() override;
};
