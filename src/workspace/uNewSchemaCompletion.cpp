// The completion aids of the workspace window's SQL editors.

#include "workspace/uNewSchema.h"

#include "workspace/uCompletionAids.h"
#include "workspace/uSqlTab.h"
#include "workspace/uSqlTabs.h"

void TFnewSchema::buildCompletion()
{
    // Connect runs once per window; the aids read the window's schema and connection.
    if (CompletionAids)
        return;
    CompletionAids = new TCompletionAids(m_zconexao, SchemaName, this);
    connect(CompletionAids, &TCompletionAids::statusText, this, &TFnewSchema::setStatusPanel);
    connect(SqlTabs, &TSqlTabs::currentTabChanged, CompletionAids,
            [this](TSqlTab* tab) { CompletionAids->Attach(tab ? tab->editor : nullptr); });
    connect(this, &TFnewSchema::listReloaded, CompletionAids, [this](TBrowserKind kind) {
        if (kind == bkFunction)
            CompletionAids->FunctionsChanged();
    });
    // The object list is read at its first use: opening the window costs nothing, and a failed
    // read never fails the connect.
    CompletionAids->LoadFunctionNames();
    CompletionAids->WarmUp();
    if (TSqlTab* tab = SqlTabs->CurrentTab())
        CompletionAids->Attach(tab->editor);
}
