#pragma once

// The plain side of the view editor and its column comment dialog: model, loader, builders and
// the catalog texts of the other pages.
//
// The Definition memo holds the whole statement that creates or replaces the view. Loaded, it is
// written with everything CREATE OR REPLACE would otherwise reset: the view's options
// (security_barrier, security_invoker...) and its check option, and its column list quoted. A
// Compile sends it only when it creates or replaces this very view, alone.

#include "uEditorModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TViewColumn
{
    QString name;
    QString type;
    QString description;
    bool operator==(const TViewColumn&) const = default;
};

struct TViewModel : TObjectModel
{
    QString definition;          // the Definition memo
    QList<TViewColumn> columns;  // as loaded (the Fields page); their comments change in the dialog
    bool operator==(const TViewModel&) const = default;
};

// Throws TObjectNotFound.
TViewModel LoadView(PgConnection& connection, const TEditorTarget& target);
QList<TViewColumn> LoadViewColumns(PgConnection& connection, const QString& schema, const QString& view);
QStringList BuildViewScript(const TViewModel& edited, const TViewModel& loaded, int mode);
QString BuildViewDDL(const TViewModel& model);

// The template of a new view's memo, and its first line once the view has a name.
QString ViewTemplate();
QString ViewHeaderLine(const QString& schema, const QString& name);
// True when text is one statement that creates or replaces the view schema.name.
bool CreatesView(const QString& text, const QString& schema, const QString& name);

// The column comment dialog's script: empty when the comment is as given.
QStringList BuildColumnCommentScript(const QString& schema, const QString& view, const QString& column,
                                     const QString& loadedComment, const QString& comment);

// ---- Catalog texts (:asschema, :asview) ----
// Rules but "_RETURN": rule_name, event, is_instead ('S'/'N').
QString ViewRulesSql();
// Views built on this view and its rules: object_type ('view', 'rule'), object_name.
QString ViewDependentsSql();
// The relations its rules read (with the columns used), the functions they call and the
// domains of its columns: object_type ('table', 'view', 'materialized view', 'sequence',
// 'foreign table', 'composite type', 'function', 'domain'), object_name.
QString ViewDependOnSql();
