#pragma once

// The round trip every editor kind takes against the real server, as one table of cases:
// load the object, change the loaded model, build the script, apply it, load again: the model
// read back equals the edited one; then, when the case says how to drop the object, the DDL
// page's text replays into the same object.
//
//     const TRoundTripCase cases[] = {
//         RoundTrip<TSequenceModel>("sequence", "create sequence %1.s", {LoadSequence, ...},
//                                   target, [](TSequenceModel& m) { m.increment = "5"; },
//                                   "drop sequence %1.s"),
//     };
//
// %1 in the SQL stands for the case's schema, quoted (owned by the case's login, which runs the
// setup itself); the target's schema is set to it.

#include "editors/uObjectEditor.h"
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"

#include <gtest/gtest.h>

struct TRoundTripCase
{
    QString name;
    QString setup;   // run by the case's login before the case
    QString cleanup; // run by the superuser after it: what lives outside the case's schema
    std::function<void(PgConnection& connection, const QString& schema)> run;
};

// A kind whose Compile replaces its object even when nothing changed (functions, views) passes
// unchangedReplaces: the unchanged script must then apply and leave the object as it was.
template <typename Model>
TRoundTripCase RoundTrip(const QString& name, const QString& setup, TEditorModelDef<Model> def, TEditorTarget target,
                         std::function<void(Model&)> edit, const QString& drop = {}, bool unchangedReplaces = false)
{
    TRoundTripCase c;
    c.name = name;
    c.setup = setup;
    c.run = [=](PgConnection& connection, const QString& schema) {
        TEditorTarget t = target;
        t.schema = schema;
        t.mode = EditorModeEdit;
        const Model loaded = def.load(connection, t);
        Model edited = loaded;
        edit(edited);
        const QStringList script = def.buildScript(edited, loaded, EditorModeEdit);
        ASSERT_FALSE(script.isEmpty()) << "the edit changed nothing";
        const TApplyOutcome applied = ApplyScriptText(connection, script.join(QString()));
        ASSERT_TRUE(applied.committed()) << applied.message().toStdString() << "\n"
                                         << script.join(QString()).toStdString();
        t.name = edited.name;
        if (!edited.table.isEmpty())
            t.table = edited.table;
        const Model again = def.load(connection, t);
        EXPECT_TRUE(again == edited) << "the object read back differs from the edited model";
        if (unchangedReplaces) {
            const QStringList unchanged = def.buildScript(again, again, EditorModeEdit);
            const TApplyOutcome reapplied = ApplyScriptText(connection, unchanged.join(QString()));
            ASSERT_TRUE(reapplied.committed()) << reapplied.message().toStdString();
            EXPECT_TRUE(def.load(connection, t) == again) << "an unchanged compile changed the object";
        } else {
            EXPECT_TRUE(def.buildScript(again, again, EditorModeEdit).isEmpty()) << "an unchanged model builds statements";
        }
        if (drop.isEmpty())
            return;
        QString ddl = def.buildDDL(again);
        if (def.commentOn)
            ddl += CommentsBlock(def.commentOn(again), again.description);
        const TApplyOutcome dropped = ApplyScriptText(connection, QString(drop).arg(quoteIdent(schema)));
        ASSERT_TRUE(dropped.committed()) << dropped.message().toStdString();
        const TApplyOutcome replayed = ApplyScriptText(connection, ddl);
        ASSERT_TRUE(replayed.committed()) << replayed.message().toStdString() << "\n" << ddl.toStdString();
        EXPECT_TRUE(def.load(connection, t) == again) << "the DDL page does not recreate the object";
    };
    return c;
}
