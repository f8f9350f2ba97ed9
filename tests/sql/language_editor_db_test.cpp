// The language editor's loader, lists and statements on the real server: a language created
// with a qualified handler and validator (superuser), the ordinary login's refusal, and the
// functions a language's Dependences lists.
#include "platform/pg/PgQuote.h"
#include "sql/uApplyScript.h"
#include "sql/uLanguageEditor.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Takes the language editor's code through a live PostgreSQL server. One model makes the full
// round trip: its script is built against an empty model, applied, loaded back and compared, then
// a second script built from the loaded model changes only the description. The same creation
// script is then tried as the ordinary login, and the last test reads a language's functions from
// a schema it creates. A script comes as a list of statements, joined without a separator before
// it is applied.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

TLanguageModel newLanguage()
{
    // The name holds a double quote and the description a single quote, so a script that fails to
    // escape either of them breaks on the server.
    TLanguageModel m;
    m.name = QStringLiteral("pl\"1");
    m.trusted = true;
    m.handler = QStringLiteral("pg_catalog.plpgsql_call_handler");
    m.validator = QStringLiteral("pg_catalog.plpgsql_validator");
    m.description = QStringLiteral("it's");
    return m;
}

} // namespace

TEST(LanguageEditorDb, ASuperuserCreatesALanguageWithQualifiedFunctions)
{
    PgConnection connection = db().connectSuper();
    const QStringList handlers = LoadLanguageHandlers(connection);
    EXPECT_TRUE(handlers.contains(QStringLiteral("pg_catalog.plpgsql_call_handler")));
    EXPECT_TRUE(LoadLanguageValidators(connection).contains(QStringLiteral("pg_catalog.plpgsql_validator")));

    const TLanguageModel m = newLanguage();
    const TApplyOutcome outcome = ApplyScriptText(connection, BuildLanguageScript(m, TLanguageModel{}, 0).join(QString()));
    ASSERT_TRUE(outcome.committed()) << outcome.message().toStdString();
    TLanguageModel loaded = LoadLanguage(connection, QStringLiteral("public"), m.name);
    TLanguageModel expected = m;
    // newLanguage() leaves the schema unset, while the loaded model is expected to carry the one
    // passed to LoadLanguage, so the whole-model comparison needs it filled in.
    expected.schema = QStringLiteral("public");
    EXPECT_TRUE(loaded == expected) << loaded.handler.toStdString() << " " << loaded.validator.toStdString();

    TLanguageModel edited = loaded;
    // Clearing the text must remove the stored description, not leave the old one in place.
    edited.description.clear();
    ASSERT_TRUE(ApplyScriptText(connection, BuildLanguageScript(edited, loaded, 1).join(QString())).committed());
    EXPECT_TRUE(LoadLanguage(connection, QStringLiteral("public"), m.name).description.isEmpty());
    connection.exec(QStringLiteral("drop language %1").arg(quoteIdent(m.name)));
    EXPECT_THROW(LoadLanguage(connection, QStringLiteral("public"), m.name), TObjectNotFound);
}

TEST(LanguageEditorDb, AnOrdinaryLoginGetsTheServersRefusal)
{
    PgConnection connection = db().connectUser();
    const TApplyOutcome outcome =
        ApplyScriptText(connection, BuildLanguageScript(newLanguage(), TLanguageModel{}, 0).join(QString()));
    EXPECT_FALSE(outcome.committed());
    EXPECT_FALSE(outcome.message().isEmpty());
    // This runs on the same connection, so it would also fail if the refused script had left an
    // aborted transaction open.
    EXPECT_EQ(connection.query(QStringLiteral("select count(*) from pg_language where lanname = 'pl\"1'")).value(0, 0),
              QStringLiteral("0"));
}

TEST(LanguageEditorDb, DependencesAreTheSchemasFunctionsInTheLanguage)
{
    db().execSuper(QStringLiteral(
        "create schema \"Lang s\";"
        " create function \"Lang s\".f() returns int language plpgsql as 'begin return 1; end';"
        " create function \"Lang s\".tg() returns trigger language plpgsql as 'begin return new; end';"
        " create function \"Lang s\".g() returns int language sql as 'select 1'"));
    PgConnection connection = db().connectSuper();
    // The exact list fixes the order of the two groups and shows that g, written in sql, is left
    // out.
    EXPECT_EQ(LoadLanguageDependencies(connection, QStringLiteral("Lang s"), QStringLiteral("plpgsql")),
              (QList<QPair<QString, QString>>{{QStringLiteral("Functions"), QStringLiteral("f")},
                                              {QStringLiteral("Trigger Functions"), QStringLiteral("tg")}}));
    connection.close();
    db().execSuper(QStringLiteral("drop schema \"Lang s\" cascade"));
}
