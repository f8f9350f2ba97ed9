// The SQL-assistant pane under each browser list: the preview of the current row's object.
#include "uNewSchema.h"

// Called by every list's selection step while the sql_assistant setting is on. The panes that
// go into the pSplit* hosts of the pages, and their queries, are filled elsewhere.
void TFnewSchema::ShowAssistant(int sheetIndex)
{
    Q_UNUSED(sheetIndex)
}
