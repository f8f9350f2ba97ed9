// F4's lookup: which object of the schema a word names, as the superuser and as an ordinary
// login that owns none of the objects.
#include "sql/uObjectLookup.h"

#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Builds one schema whose names clash on purpose and checks which object a typed word resolves to.
// The fixture creates the objects once for the suite, and the parameterized test reads them twice,
// once for each login. Its body only looks things up, so the shared schema needs no reset between
// the runs. The plain ObjectNameCandidates test needs no server and pins the names a word may
// stand for, in the order they are listed.
PgTestDatabase& db() { return PgTestDatabase::instance(); }

// The space and the capitals make quoting necessary wherever the name goes into SQL; LookupObject
// receives it unquoted.
const QString kSchema = QStringLiteral("Look Up");

class ObjectLookupDb : public testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        // The clashes are orders as table and function, MyTab beside mytab, and f with two
        // overloads. The names orders_pkey and orders_n_check are not written here: PostgreSQL
        // derives them from the table and the column.
        const QString s = quoteIdent(kSchema);
        db().execSuper(QStringLiteral(
                           "create schema %1; create schema other; create table other.only_there (i int);"
                           "create table %1.orders (id int primary key, n int check (n > 0));"
                           "create function %1.orders() returns int language sql as 'select 1';"
                           "create table %1.\"MyTab\" (i int); create table %1.mytab (i int);"
                           "create table %1.parted (k int) partition by range (k);"
                           "create function %1.f(integer) returns int language sql as 'select 1';"
                           "create function %1.f(text) returns int language sql as 'select 2';"
                           "create function %1.tg() returns trigger language plpgsql as 'begin return new; end';"
                           "create trigger \"Audit\" before insert on %1.mytab for each row execute function %1.tg();"
                           "create sequence %1.seq; create type %1.pair as (a int, b int);"
                           "create domain %1.positive as int check (value > 0);"
                           "create view %1.v as select 1 as x;"
                           "create rule r as on insert to %1.v do instead nothing;"
                           "create index idx on %1.mytab (i);")
                           .arg(s));
        // The objects were created by the superuser, so the ordinary login's run shows that a
        // lookup does not depend on ownership.
        db().grantUsage(kSchema);
    }
    static void TearDownTestSuite()
    {
        // The schema other lies outside kSchema, so the first cascade does not reach it.
        db().execSuper(QStringLiteral("drop schema %1 cascade; drop schema other cascade").arg(quoteIdent(kSchema)));
    }
    PgConnection connect() { return GetParam() ? db().connectSuper() : db().connectUser(); }
};

// One word and the object it must find. When type is nullptr the loop stops at the missing result,
// and name and aux are not read.
struct LookupCase
{
    const char* word;
    const char* type; // nullptr: not found
    const char* name;
    // The table or view a trigger, constraint, index or rule sits on, and "" for objects that
    // stand alone. With nullptr the value is not compared, as for the schema other.
    const char* aux;
};

} // namespace

TEST_P(ObjectLookupDb, WordsFindTheirObject)
{
    PgConnection c = connect();
    const QString schemaWord = quoteIdent(kSchema);
    const LookupCase cases[] = {
        // The table comes before the function of the same name.
        {"orders", "table", "orders", ""},
        // A quoted name exactly; an unquoted one as typed, then folded.
        {"\"MyTab\"", "table", "MyTab", ""},
        {"MyTab", "table", "MyTab", ""},
        {"MYTAB", "table", "mytab", ""},
        {"\"MYTAB\"", nullptr, nullptr, nullptr},
        {"parted", "table", "parted", ""},
        {"v", "view", "v", ""},
        {"Audit", "trigger", "Audit", "mytab"},
        {"tg", "trigger_function", "tg", ""},
        {"f", "function", "f", ""},
        {"orders_pkey", "primary_key", "orders_pkey", "orders"},
        {"orders_n_check", "check", "orders_n_check", "orders"},
        {"idx", "index", "idx", "mytab"},
        {"r", "rule", "r", "v"},
        {"positive", "domain", "positive", ""},
        {"seq", "sequence", "seq", ""},
        {"pair", "composite_type", "pair", ""},
        {"other", "schema", "other", nullptr},
        // Qualified by another schema: nothing of this one, even when it has that name too.
        {"other.orders", nullptr, nullptr, nullptr},
        {"other.only_there", nullptr, nullptr, nullptr},
        {"nothing", nullptr, nullptr, nullptr},
    };
    for (const LookupCase& k : cases) {
        // Adds the word to a failure message, since all cases fail on the same lines.
        SCOPED_TRACE(k.word);
        const std::optional<TFoundObject> found = LookupObject(c, kSchema, QString::fromUtf8(k.word));
        // An assertion rather than an expectation: past it, a found object implies a non-null
        // type, which the comparisons below rely on.
        ASSERT_EQ(found.has_value(), k.type != nullptr);
        if (!found)
            continue;
        EXPECT_EQ(found->type, QString::fromLatin1(k.type));
        EXPECT_EQ(found->name, QString::fromLatin1(k.name));
        if (k.aux) {
            EXPECT_EQ(found->aux, QString::fromLatin1(k.aux));
        }
    }
    // Qualified by the window's own schema, quoted as it must be.
    const std::optional<TFoundObject> own = LookupObject(c, kSchema, schemaWord + QStringLiteral(".orders"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->type, QStringLiteral("table"));
    // A function's first overload comes with its oid.
    const std::optional<TFoundObject> f = LookupObject(c, kSchema, QStringLiteral("f"));
    ASSERT_TRUE(f);
    // Zero is PostgreSQL's invalid oid. Which of the two overloads comes back is not checked.
    EXPECT_NE(f->oid, 0u);
}

TEST(ObjectNameCandidates, QuotedExactUnquotedAsTypedThenFolded)
{
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("Orders"), QStringLiteral("s")), QStringList({"Orders", "orders"}));
    // A doubled quote inside a quoted name stands for one, so "a""b" gives a"b, with no folded
    // second candidate.
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("\"a\"\"b\""), QStringLiteral("s")), QStringList({"a\"b"}));
    // The unquoted qualifier S matches the schema s by folding and is stripped. The quoted "S" in
    // the next checks matches only a schema named S; otherwise the list is empty.
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("S.t"), QStringLiteral("s")), QStringList({"t"}));
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("\"S\".t"), QStringLiteral("s")), QStringList());
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("\"S\".t"), QStringLiteral("S")), QStringList({"t"}));
    EXPECT_EQ(ObjectNameCandidates(QStringLiteral("x.t"), QStringLiteral("s")), QStringList());
}

// The parameter value becomes a readable suffix: true gives superuser, false gives ordinary.
INSTANTIATE_TEST_SUITE_P(Logins, ObjectLookupDb, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("superuser") : std::string("ordinary");
});
