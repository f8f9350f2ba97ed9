// Check-out, check-in and undo on the test server: the round trip of every controlled kind
// (the copy equals the object after a check-in, the schema equals its state at the check-in
// after an undo), the filters of the several-object dialogs, one transaction per operation
// seen from another session, two users claiming one object, the user's pending work left alone,
// and dates whatever the DateStyle.
#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"
#include "sql/ddl_fixture.h"
#include "sql/uCheckOutSql.h"
#include "sql/uDdlLoad.h"
#include "sql/uSourceControl.h"
#include "support/PgTestDatabase.h"

#include <gtest/gtest.h>

// Runs check-out, check-in and undo on a real server and compares the control and history rows,
// the text of each object with that of its copy in the backup schema and, where pg_dump can be
// used, dumps of the whole schema. Every test builds its own schema through controlled(), once for
// a superuser and once for an ordinary role. Operations go through RunCheckOperation, mostly on
// the fixture's connection m_c, while objects are changed from a second session. Control and
// history rows are read over new connections, so an assertion on them sees committed work only.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{";
    for (const QString& item : list)
        *os << "\n  \"" << item.toStdString() << '"';
    *os << " }";
}

namespace {

PgTestDatabase& db() { return PgTestDatabase::instance(); }
QString user() { return PgTestServer::get().user; }

// Names written to the control rows, not logins of the server. Ann and Bob both work through the
// same database role, so what keeps them apart is the recorded user and not a privilege.
const QString Ann = QStringLiteral("ann");
const QString Bob = QStringLiteral("bob");

// The marker @S becomes the quoted schema name. One controlled name can stand for several objects
// here: f has two overloads, and tg_same is a trigger on two tables. The disabled and the "enable
// always" triggers have a state that create trigger cannot express, so a copy or an undo has to
// carry it separately.
const char* const kObjects = R"(
create table @S.orders (id int primary key, code text, amount numeric(10,2));
create table @S.items (id int, qty int);
create view @S.v_orders as select id, code from @S.orders where amount > 0;
create function @S.f(a integer) returns integer language sql as 'select a';
create function @S.f(a text, variadic b integer[]) returns setof text language sql as 'select a';
create function @S.f_out(integer, out b text) language sql as 'select ''x''';
create procedure @S.p1(a int) language sql as 'select 1';
create function @S.tg_fn() returns trigger language plpgsql as 'begin return new; end';
create function @S.tg_view() returns trigger language plpgsql as 'begin return new; end';
create trigger tg_when before update of code on @S.orders for each row
    when (old.code is distinct from new.code) execute function @S.tg_fn('a', 'b');
create trigger tg_disabled after insert on @S.orders for each row execute function @S.tg_fn();
alter table @S.orders disable trigger tg_disabled;
create trigger tg_always after delete on @S.orders for each statement execute function @S.tg_fn();
alter table @S.orders enable always trigger tg_always;
create trigger tg_same after insert on @S.orders for each row execute function @S.tg_fn();
create trigger tg_same after insert on @S.items for each row execute function @S.tg_fn();
create trigger tg_instead instead of insert on @S.v_orders for each row execute function @S.tg_view();
)";

// The objects belong to the login that works with them; the ordinary role gets its schema's
// rights and owns what it makes there.
void makeSchema(const QString& schema, bool super)
{
    db().execSuper(QStringLiteral("create schema %1").arg(quoteIdent(schema)));
    if (!super) {
        // Create on the database is what lets the ordinary role make further schemas, and the
        // backup schema is one. The marker %2 stands twice and takes the same role both times.
        db().execSuper(QStringLiteral("grant usage, create on schema %1 to %2; grant create on database %3 to %2")
                           .arg(quoteIdent(schema), quoteIdent(user()), quoteIdent(db().name())));
    }
    PgConnection owner = super ? db().connectSuper() : db().connectUser();
    owner.exec(QString::fromUtf8(kObjects).replace(QStringLiteral("@S"), quoteIdent(schema)), {},
               PgConnection::Mode::Raw);
}

QString sql(QString text, const QString& schema)
{
    // The text comes by value because replace works in place. For the superuser's tag rt, @S
    // becomes "Sales ""Q"" rt s", with the inner quotes doubled.
    return text.replace(QStringLiteral("@S"), quoteIdent(schema));
}

class CheckOutDb : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        m_c = owner();
        // Each connection that runs check operations is prepared like this first. Sessions that
        // just change objects or read rows are not.
        PrepareCodeControlConnection(m_c);
    }
    bool super() const { return GetParam(); }
    PgConnection owner() const { return super() ? db().connectSuper() : db().connectUser(); }
    PgConnection& c() { return m_c; }
    QString schema(const char* tag) const
    {
        // Capitals, spaces and a double quote make SQL that forgets to quote the name fail. The
        // tag and the role's letter keep the schemas of different tests and of both runs apart, as
        // no test drops its own.
        return QStringLiteral("Sales \"Q\" %1 %2").arg(QString::fromLatin1(tag), super() ? "s" : "u");
    }
    // A schema with the objects, under code control.
    QString controlled(const char* tag)
    {
        const QString S = schema(tag);
        makeSchema(S, super());
        EnableCodeControl(c(), S, super() ? PgTestServer::get().superUser : user());
        return S;
    }
    // Runs one operation on m_c. The default description is the "why" that the history assertions
    // expect. With single set, an object that cannot be taken gives a refusal text. Without it,
    // such an object is left out and the others go on.
    TCheckOutcome run(TCheckOperation operation, const QString& S, const QList<TCheckItem>& items,
                      const QString& who = Ann, bool single = true, const QString& description = QStringLiteral("why"))
    {
        TCheckRequest r;
        r.operation = operation;
        r.schema = S;
        r.user = who;
        r.items = items;
        r.description = description;
        r.single = single;
        return RunCheckOperation(c(), r);
    }
    // Rows of the two tables, read from another session.
    static QStringList controlRows(const QString& S)
    {
        // A new session sees only what the operation has committed. Rows read like
        // "function:f:C:ann" while checked out and "function:f:U: " after release, where the user
        // is a blank and not null, since a null would turn the whole joined text into null.
        PgConnection other = db().connectSuper();
        return other
            .query(QStringLiteral("select object_type || ':' || object_name || ':' || state || ':' || checked_user "
                                  "from %1.xx_source_control order by 1")
                       .arg(quoteIdent(S)))
            .column();
    }
    static QStringList historyRows(const QString& S)
    {
        // The description may be null and would blank out the whole text, hence the coalesce. The
        // last part tells whether the check-out was closed: "view:v_orders:C:ann:why:false" is
        // still open. Rows come in the order of their check-outs.
        PgConnection other = db().connectSuper();
        return other
            .query(QStringLiteral("select object_type || ':' || object_name || ':' || state || ':' || user_check || ':' "
                                  "|| coalesce(description, '<null>') || ':' || (check_in_date is not null) "
                                  "from %1.xx_source_control_hist order by check_out_date, 1")
                       .arg(quoteIdent(S)))
            .column();
    }
    static QString rowOf(const QString& S, const TCheckItem& item)
    {
        // The colon after the name keeps f from matching f_out. For "function:f:C:ann" the part
        // cut off is 8 + 1 + 2 = 11 characters, which leaves "C:ann". An object without a row
        // gives an empty string.
        for (const QString& row : controlRows(S))
            if (row.startsWith(item.type + QLatin1Char(':') + item.name + QLatin1Char(':')))
                return row.mid(item.type.size() + item.name.size() + 2);
        return {};
    }

    PgConnection m_c;
};

INSTANTIATE_TEST_SUITE_P(Roles, CheckOutDb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Superuser" : "OrdinaryRole"; });

} // namespace

TEST_P(CheckOutDb, CheckInCopiesTheObjectAndUndoGivesBackTheSchemaOfTheCheckIn)
{
    const QString S = controlled("rt");
    const QString B = CodeControlBackupSchema(S);
    std::string noDump;
    // An empty program name means that pg_dump cannot be used, with the reason in noDump. The test
    // then still compares the copies and the rows, but not the whole schema.
    const bool dumps = !db().pgDumpProgram(&noDump).isEmpty();
    if (!dumps)
        std::cout << "[ COMPARED ] the copies only; not pg_dump: " << noDump << std::endl;

    struct Case
    {
        const char* type;
        const char* name;
        const char* change;      // made while checked out, then checked in
        const char* changeAgain; // made while checked out again, then undone
    };
    // The cases share one schema and run in order, each starting from what the one before left.
    // The second change is chosen to be hard to take back: a new overload f(date) that the undo
    // must remove, a changed comment, a dropped or disabled trigger, a trigger put back on a table
    // that had lost it. The view stands last because its copy has to keep the copy of tg_instead,
    // which the case before it has just checked in.
    const QList<Case> cases = {
        {"function", "f", "create or replace function @S.f(a integer) returns integer language sql as 'select a + 1'",
         "create function @S.f(a date) returns integer language sql as 'select 1'; "
         "create or replace function @S.f(a text, variadic b integer[]) returns setof text language sql "
         "as 'select a || ''!'''; comment on function @S.f(integer) is 'changed'"},
        {"function", "f_out", "create or replace function @S.f_out(integer, out b text) language sql as 'select ''y'''",
         "create or replace function @S.f_out(integer, out b text) language sql stable as 'select ''z'''"},
        {"function", "p1", "create or replace procedure @S.p1(a int) language sql as 'select 2'",
         "create or replace procedure @S.p1(a int) language sql security definer as 'select 3'"},
        {"trigger_function", "tg_fn",
         "create or replace function @S.tg_fn() returns trigger language plpgsql as 'begin return old; end'",
         "create or replace function @S.tg_fn() returns trigger language plpgsql as 'begin return null; end'"},
        {"trigger", "tg_when",
         "drop trigger tg_when on @S.orders; create trigger tg_when before update of code, amount on @S.orders "
         "for each row when (old.amount is distinct from new.amount) execute function @S.tg_fn('c')",
         "alter table @S.orders disable trigger tg_when; comment on trigger tg_when on @S.orders is 'off'"},
        {"trigger", "tg_disabled", "alter table @S.orders enable trigger tg_disabled",
         "drop trigger tg_disabled on @S.orders; create trigger tg_disabled before delete on @S.orders "
         "for each row execute function @S.tg_fn()"},
        {"trigger", "tg_always", "alter table @S.orders enable replica trigger tg_always",
         "alter table @S.orders enable trigger tg_always"},
        {"trigger", "tg_same", "drop trigger tg_same on @S.items",
         "create trigger tg_same before insert on @S.items for each row execute function @S.tg_fn()"},
        {"trigger", "tg_instead",
         "drop trigger tg_instead on @S.v_orders; create trigger tg_instead instead of update on @S.v_orders "
         "for each row execute function @S.tg_view()",
         "drop trigger tg_instead on @S.v_orders"},
        // A column more: the copy is made anew, with the copy of its trigger.
        {"view", "v_orders",
         "create or replace view @S.v_orders as select id, code, amount from @S.orders where amount > 10",
         "create or replace view @S.v_orders as select id, upper(code) as code, amount from @S.orders; "
         "comment on view @S.v_orders is 'upper'"},
    };
    // Text read through fromS is written as if the object lived in B, so it can be compared with
    // the copy's text as plain strings. Just the object's own name moves: a copied view still
    // selects from the tables of S.
    TDdlOptions moved;
    moved.schemaName = B;
    moved.ownNameOnly = true;
    const TDdlContext fromS(S, moved);
    const TDdlContext fromB(B);
    PgConnection work = owner();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TCheckItem item{QString::fromLatin1(k.type), QString::fromUtf8(k.name)};
        const TDdlObject object{item.type, item.name, QStringLiteral("orders"), {}};

        // An assertion that ends the test, because the steps after it mean nothing unless the
        // object is held.
        ASSERT_EQ(run(TCheckOperation::CheckOut, S, {item}).done, QList<TCheckItem>({item}));
        EXPECT_EQ(rowOf(S, item), QStringLiteral("C:ann"));
        // Made in another session, as a user's editor would, so the check-in has to read the
        // object from the server.
        work.exec(sql(QString::fromUtf8(k.change), S), {}, PgConnection::Mode::Raw);
        ASSERT_EQ(run(TCheckOperation::CheckIn, S, {item}).done.size(), 1);
        EXPECT_EQ(rowOf(S, item), QStringLiteral("U: "));
        if (item.type == QLatin1String("trigger")) {
            // Every same-named trigger: compared by the whole set of texts.
            const auto texts = [&](const TDdlContext& ctx) {
                QStringList out;
                // All three relations are asked, so a copy left behind shows up. After tg_same is
                // dropped on items, the copy for items has to be gone from B as well.
                for (const QString& t : {QStringLiteral("orders"), QStringLiteral("items"), QStringLiteral("v_orders")})
                    out << LoadTriggerDdl(c(), ctx, item.name, t);
                return out;
            };
            EXPECT_EQ(texts(fromB), texts(fromS));
        } else {
            EXPECT_EQ(LoadObjectDdl(c(), fromB, object), LoadObjectDdl(c(), fromS, object));
        }
        // Taken between the check-in and the next check-out, so it is the state that the undo has
        // to bring back.
        const QString atCheckIn = dumps ? DdlFixture::dumpSchema(db().name(), S) : QString();

        ASSERT_EQ(run(TCheckOperation::CheckOut, S, {item}).done.size(), 1);
        work.exec(sql(QString::fromUtf8(k.changeAgain), S), {}, PgConnection::Mode::Raw);
        ASSERT_EQ(run(TCheckOperation::UndoCheckOut, S, {item}).done.size(), 1);
        EXPECT_EQ(rowOf(S, item), QStringLiteral("U: "));
        if (dumps) {
            const QString afterUndo = DdlFixture::dumpSchema(db().name(), S);
            // Shows the first difference instead of printing two complete dumps.
            EXPECT_TRUE(afterUndo == atCheckIn) << DdlFixture::firstDifference(atCheckIn, afterUndo);
        }
    }
    EXPECT_FALSE(LoadTriggerDdl(c(), fromB, QStringLiteral("tg_instead"), QStringLiteral("v_orders")).isEmpty());

    // One closed row per check-in; the abandoned check-outs left none.
    QStringList expected;
    // Each case was checked out twice but closed once, so f gives the single row
    // "function:f:U:ann:why:true".
    for (const Case& k : cases)
        expected << QStringLiteral("%1:%2:U:ann:why:true").arg(QString::fromLatin1(k.type), QString::fromUtf8(k.name));
    EXPECT_EQ(historyRows(S), expected);
}

TEST_P(CheckOutDb, SeveralObjectDialogsKeepOnlyWhatTheyMayTake)
{
    const QString S = controlled("filter");
    // Ann takes f and Bob takes p1, so that the filter meets an object in each state.
    ASSERT_EQ(run(TCheckOperation::CheckOut, S, {{"function", "f"}}).done.size(), 1);
    ASSERT_EQ(run(TCheckOperation::CheckOut, S, {{"function", "p1"}}, Bob).done.size(), 1);
    // f: own 'C'; p1: another's 'C'; f_out: 'U'; nothing: no row.
    const QStringList names = {"f", "p1", "f_out", "nothing"};
    struct Case
    {
        TCheckOperation operation;
        QStringList kept;
    };
    // The name without a control row is kept by none of the three operations, not even by the
    // check-out.
    for (const Case& k : QList<Case>{{TCheckOperation::CheckOut, {"f_out"}},
                                     {TCheckOperation::CheckIn, {"f"}},
                                     {TCheckOperation::UndoCheckOut, {"f"}}})
        EXPECT_EQ(FilterByState(c(), S, k.operation, QStringLiteral("function"), names, Ann), k.kept);

    // Taken by someone else between the filter and OK: left out, the others go on.
    TCheckOutcome out = run(TCheckOperation::CheckOut, S, {{"function", "p1"}, {"function", "f_out"}}, Ann, false);
    // With single off, Bob's p1 is skipped without a refusal text, and his row stays as it was.
    EXPECT_EQ(out.done, QList<TCheckItem>({{"function", "f_out"}}));
    EXPECT_TRUE(out.refusal.isEmpty());
    EXPECT_EQ(rowOf(S, {"function", "p1"}), QStringLiteral("C:bob"));

    // Check in all: each by its own type; the descriptions of the check-outs stay.
    out = run(TCheckOperation::CheckIn, S, {{"function", "f"}, {"function", "f_out"}, {"view", "v_orders"}}, Ann, false);
    // The view is not checked out, so it is left out although it was asked for.
    EXPECT_EQ(out.done, QList<TCheckItem>({{"function", "f"}, {"function", "f_out"}}));
    EXPECT_EQ(GetOpenDescription(c(), S, {"function", "p1"}, Bob), QStringLiteral("why"));
    // Without an open check-out the description is a single space, not an empty string.
    EXPECT_EQ(GetOpenDescription(c(), S, {"function", "f"}, Ann), QStringLiteral(" "));
}

TEST_P(CheckOutDb, TwoUsersClaimingOneObjectOneWins)
{
    const QString S = controlled("claim");
    PgConnection second = owner();
    PrepareCodeControlConnection(second);
    const TCheckItem item{"view", "v_orders"};
    EXPECT_EQ(run(TCheckOperation::CheckOut, S, {item}).done.size(), 1);
    // The operation and the single flag keep the defaults of the request. The refusal below shows
    // that these amount to checking out one object.
    TCheckRequest r;
    r.schema = S;
    r.user = Bob;
    r.items = {item};
    r.description = QStringLiteral("mine");
    // Losing the claim is an ordinary outcome with a text and no exception, unlike the server
    // errors in the tests below.
    const TCheckOutcome lost = RunCheckOperation(second, r);
    EXPECT_TRUE(lost.done.isEmpty());
    EXPECT_EQ(lost.refusal, QStringLiteral("The object is already checked out by ann!"));
    EXPECT_EQ(rowOf(S, item), QStringLiteral("C:ann"));
    // Bob's attempt adds no history row. The one row is Ann's, still in state C and without a
    // check-in date.
    EXPECT_EQ(historyRows(S), QStringList({"view:v_orders:C:ann:why:false"}));

    // Nor may Bob check in or undo Ann's check-out.
    for (TCheckOperation op : {TCheckOperation::CheckIn, TCheckOperation::UndoCheckOut}) {
        r.operation = op;
        EXPECT_EQ(RunCheckOperation(second, r).refusal, QStringLiteral("The object is not checked out by you!"));
    }
    EXPECT_EQ(historyRows(S), QStringList({"view:v_orders:C:ann:why:false"}));
}

TEST_P(CheckOutDb, UndoMakesAnObjectTheServerWillNotReplaceAgainFromItsCopy)
{
    const QString S = controlled("shape");
    const QString B = CodeControlBackupSchema(S);
    std::string noDump;
    const bool dumps = !db().pgDumpProgram(&noDump).isEmpty();
    if (!dumps)
        std::cout << "[ COMPARED ] the copies only; not pg_dump: " << noDump << std::endl;
    // What a drop takes and the object's text does not hold: its owner (another login's, when
    // the superuser works), its grants, and a view's trigger. A change that drops the object
    // gives them back, so that only the definition differs from the check-in.
    const QString viewRights =
        QStringLiteral("alter view @S.v_orders owner to @U; grant select on @S.v_orders to public; "
                       "grant insert (code) on @S.v_orders to pg_monitor; comment on view @S.v_orders is 'kept'");
    const QString viewTrigger = QStringLiteral(
        "create trigger tg_instead instead of insert on @S.v_orders for each row execute function @S.tg_view()");
    // New functions can be executed by everyone, so the revoke makes the rights differ from the
    // default. An undo that makes the function again without restoring its rights would show in
    // the dump. The role pg_monitor exists on every server, so it needs no setup.
    const QString fRights = QStringLiteral("alter function @S.f(integer) owner to @U; "
                                           "revoke all on function @S.f(integer) from public; "
                                           "grant execute on function @S.f(integer) to pg_monitor with grant option");
    const auto text = [&](const QString& t) {
        return sql(t, S).replace(QStringLiteral("@U"), quoteIdent(user())).replace(QStringLiteral("@B"), quoteIdent(B));
    };
    PgConnection work = owner();
    work.exec(text(viewRights + QStringLiteral("; ") + fRights), {}, PgConnection::Mode::Raw);
    // One full round for each object brings the copies up to date with the rights just set. The
    // dump and the history count taken next are the baseline for all cases.
    for (const TCheckItem& item : QList<TCheckItem>{{"view", "v_orders"}, {"function", "f"}}) {
        ASSERT_EQ(run(TCheckOperation::CheckOut, S, {item}).done.size(), 1);
        ASSERT_EQ(run(TCheckOperation::CheckIn, S, {item}).done.size(), 1);
    }
    const QString atCheckIn = dumps ? DdlFixture::dumpSchema(db().name(), S) : QString();
    const int checkIns = historyRows(S).size();

    struct Case
    {
        const char* what;
        const char* type;
        const char* name;
        QString change;  // by another session while checked out
        QString blocker; // makes something depend on the changed object, so that it cannot be dropped
        const char* dependent; // how the refusal names it
        QString unblock;
        // A view the change makes, which a synchronisation copies to B and is then dropped from S:
        // its copy still selects from the object.
        const char* copied = nullptr;
    };
    // Replacing a function can change neither its result type nor its argument names, hence the
    // drop. With "a integer", "text" and "''t''" it becomes a function f(a integer) that returns
    // text and selects 't'. The trailing semicolon lets the rights follow directly.
    const QString fText = QStringLiteral("drop function @S.f(integer); create function @S.f(%1) returns %2 "
                                         "language sql as 'select %3'; ");
    // Replacing a view may add columns at its end but not remove or rename any. Undoing a gained
    // column therefore needs a drop, and so does going from (code) back to (id, code), where the
    // first column would change its name. In the last two cases the copy in B is what depends on
    // the view: uses_code reads a column that survives the undo, while uses_amount reads one that
    // the undo takes away, so it cannot be made again.
    const QList<Case> cases = {
        // The new column's grant goes with the column.
        {"view gains a column", "view", "v_orders",
         "create or replace view @S.v_orders as select id, code, amount from @S.orders; "
         "grant update (amount) on @S.v_orders to pg_monitor",
         {}, nullptr, {}},
        {"view loses a column", "view", "v_orders",
         "drop view @S.v_orders; create view @S.v_orders as select code from @S.orders; " + viewRights + "; "
             + viewTrigger,
         {}, nullptr, {}},
        {"routine changes its result type", "function", "f", fText.arg("a integer", "text", "''t''") + fRights, {},
         nullptr, {}},
        {"routine changes an argument name", "function", "f", fText.arg("b integer", "integer", "b") + fRights, {},
         nullptr, {}},
        {"a view that uses the routine blocks its drop", "function", "f",
         fText.arg("a integer", "text", "''t''") + fRights, "create view @S.uses_f as select @S.f(1) as x",
         "uses_f depends on it.", "drop view @S.uses_f"},
        {"a view on the view blocks its drop", "view", "v_orders",
         "create or replace view @S.v_orders as select id, code, amount from @S.orders",
         "create view @S.uses_v as select amount from @S.v_orders", "uses_v depends on it.", "drop view @S.uses_v"},
        {"the copy of a view that used the view is made again", "view", "v_orders",
         "create or replace view @S.v_orders as select id, code, amount from @S.orders; "
         "create view @S.uses_code as select code from @S.v_orders",
         {}, nullptr, {}, "uses_code"},
        {"the copy of a view that used a lost column blocks the drop", "view", "v_orders",
         "create or replace view @S.v_orders as select id, code, amount from @S.orders",
         "create view @S.uses_amount as select amount from @S.v_orders", "\"uses_amount\" depends on it.",
         "drop view @B.uses_amount", "uses_amount"},
    };
    TDdlOptions moved;
    moved.schemaName = B;
    moved.ownNameOnly = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TCheckItem item{QString::fromLatin1(k.type), QString::fromLatin1(k.name)};
        const TDdlObject object{item.type, item.name, {}, {}};
        ASSERT_EQ(run(TCheckOperation::CheckOut, S, {item}).done.size(), 1);
        work.exec(text(k.change), {}, PgConnection::Mode::Raw);
        // In the last case this also creates the view that the synchronisation below copies.
        if (k.dependent)
            work.exec(text(k.blocker), {}, PgConnection::Mode::Raw);
        // Once the view is dropped from S, its copy in B is all that still depends on the object.
        // The copy is checked first, as the case would otherwise test nothing.
        if (k.copied) {
            SyncCodeControl(c(), S, ccViews);
            ASSERT_FALSE(LoadViewDdl(c(), TDdlContext(B), QString::fromLatin1(k.copied)).isEmpty());
            work.exec(text(QStringLiteral("drop view @S.") + QString::fromLatin1(k.copied)), {}, PgConnection::Mode::Raw);
        }
        if (k.dependent) {
            // Taken after the blocker is in place and before the undo, so that the refused undo
            // can be shown to have changed neither the object nor a row.
            const QString changed = LoadObjectDdl(c(), TDdlContext(S), object);
            const QStringList rows = controlRows(S);
            const QStringList hist = historyRows(S);
            try {
                run(TCheckOperation::UndoCheckOut, S, {item});
                ADD_FAILURE() << "undone despite " << k.dependent;
            } catch (const PgError& e) {
                // 2BP01 is the server's code for an object that others still depend on. The
                // message has to say that nothing was undone, name the dependent object and tell
                // that the check-out stands.
                EXPECT_EQ(e.sqlState, QStringLiteral("2BP01"));
                for (const QString& words :
                     {QStringLiteral("Nothing was undone: "), QString::fromUtf8(k.dependent),
                      QStringLiteral("The object %1 is still checked out.").arg(item.name)})
                    EXPECT_TRUE(e.text().contains(words)) << e.text().toStdString();
            }
            EXPECT_FALSE(c().inTransaction());
            EXPECT_EQ(controlRows(S), rows);
            EXPECT_EQ(historyRows(S), hist);
            EXPECT_EQ(LoadObjectDdl(c(), TDdlContext(S), object), changed);
            // Without what depended on it the undo goes through.
            work.exec(text(k.unblock), {}, PgConnection::Mode::Raw);
        }
        // For the blocked cases this is a second attempt, which also shows that the refusal left
        // the object in a state that can still be undone.
        ASSERT_EQ(run(TCheckOperation::UndoCheckOut, S, {item}).done.size(), 1);
        EXPECT_EQ(rowOf(S, item), QStringLiteral("U: "));
        // Overloads made anew come later in the catalog: compared as a set of statements.
        const auto statements = [&](const TDdlContext& ctx) {
            // Statements are separated by blank lines. After the undo, f(integer) is newer than
            // f(text, integer[]) in S but perhaps not in B, so the texts can differ in order
            // alone.
            QStringList out = LoadObjectDdl(c(), ctx, object).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
            out.sort();
            return out;
        };
        EXPECT_EQ(statements(TDdlContext(S, moved)), statements(TDdlContext(B)));
        if (dumps) {
            const QString afterUndo = DdlFixture::dumpSchema(db().name(), S);
            EXPECT_TRUE(afterUndo == atCheckIn) << DdlFixture::firstDifference(atCheckIn, afterUndo);
        }
        // The undo has to drop and remake this copy, not lose it. In the blocked case the copy was
        // dropped by hand, so there is nothing to look for.
        if (k.copied && !k.dependent) {
            EXPECT_FALSE(LoadViewDdl(c(), TDdlContext(B), QString::fromLatin1(k.copied)).isEmpty());
        }
    }
    // The loop checks nothing in, so the abandoned check-outs must leave the count where the two
    // first rounds put it.
    EXPECT_EQ(historyRows(S).size(), checkIns);
}

TEST_P(CheckOutDb, AFailedCopyOrRestoreLeavesRowsHistoryAndObjectsAsTheyWere)
{
    const QString S = controlled("atomic");
    const QString B = CodeControlBackupSchema(S);
    const TCheckItem f{"function", "f"};
    ASSERT_EQ(run(TCheckOperation::CheckOut, S, {f}).done.size(), 1);
    PgConnection work = owner();
    // The new result type forces the undo to drop f(integer), and uses_f stands in the way of that
    // drop.
    work.exec(sql("drop function @S.f(integer); create function @S.f(a integer) returns text language sql "
                  "as 'select ''t'''; create view @S.uses_f as select @S.f(1) as x",
                  S),
              {}, PgConnection::Mode::Raw);
    const QString copyBefore = LoadFunctionDdl(c(), TDdlContext(B), QStringLiteral("f"));
    const QStringList rows = controlRows(S);
    const QStringList hist = historyRows(S);

    // The integer result comes back only through a drop, which the view stops: nothing moves.
    EXPECT_THROW(run(TCheckOperation::UndoCheckOut, S, {f}), PgError);
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(controlRows(S), rows);
    EXPECT_EQ(historyRows(S), hist);
    PgConnection other = db().connectSuper();
    // The name is quoted twice: as an identifier for the regprocedure parser, then as a literal
    // for the query. The answer "text" shows that the changed function is still there.
    EXPECT_EQ(other.query(sql("select pg_get_function_result(%1::regprocedure)", S)
                              .arg(quoteLiteral(quoteIdent(S) + QStringLiteral(".f(integer)"))))
                  .value(0, 0),
              QStringLiteral("text"));
    // Inside a transaction the connection holds already, the failure takes back its own work alone.
    c().exec(QStringLiteral("begin; create temporary table pending_work (a int); insert into pending_work values (1)"),
             {}, PgConnection::Mode::Raw);
    EXPECT_THROW(run(TCheckOperation::UndoCheckOut, S, {f}), PgError);
    // A failed statement normally aborts the whole transaction, and the server then refuses
    // further queries. That the count can still be read shows that just the undo's own work was
    // rolled back.
    EXPECT_TRUE(c().inTransaction());
    EXPECT_FALSE(c().transactionFailed());
    EXPECT_EQ(c().query(QStringLiteral("select count(*) from pending_work")).value(0, 0), QStringLiteral("1"));
    // Ends the outer transaction, so that the check-in below starts outside one.
    c().rollback();
    EXPECT_EQ(controlRows(S), rows);

    // A copy the backup schema refuses: the check-in leaves the object checked out.
    if (super()) {
        other.exec(sql("create function %1.f(a date) returns int language sql as 'select 1'", S)
                       .arg(quoteIdent(B)));
        // A view of B that uses the copy's overload keeps it from being dropped.
        other.exec(QStringLiteral("create view %1.uses_f as select %1.f(current_date)").arg(quoteIdent(B)));
    } else {
        c().exec(QStringLiteral("revoke create on schema %1 from %2").arg(quoteIdent(B), quoteIdent(user())));
    }
    // Read after the obstacle is in place: for the superuser the copy now includes the extra
    // overload and no longer equals copyBefore.
    const QString copyNow = LoadFunctionDdl(c(), TDdlContext(B), QStringLiteral("f"));
    try {
        run(TCheckOperation::CheckIn, S, {f});
        ADD_FAILURE() << "checked in";
    } catch (const PgError& e) {
        // The wording is checked for the superuser alone. The ordinary role fails on a missing
        // privilege, where it is enough that an error comes.
        if (super()) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Nothing was checked in: the copy function ")))
                << e.text().toStdString();
        }
    }
    EXPECT_FALSE(c().inTransaction());
    EXPECT_EQ(controlRows(S), rows);
    EXPECT_EQ(historyRows(S), hist);
    EXPECT_EQ(LoadFunctionDdl(c(), TDdlContext(B), QStringLiteral("f")), copyNow);
    if (!super()) {
        EXPECT_EQ(copyNow, copyBefore);
    }
}

TEST_P(CheckOutDb, TheUsersPendingWorkIsNeitherCommittedNorLost)
{
    const QString S = controlled("pending");
    PgConnection work = owner();
    // With automatic commit off, the insert opens a transaction and leaves it open, like unsaved
    // work in the user's session.
    work.setAutoCommit(false);
    work.exec(sql("insert into @S.items values (7, 1)", S));
    ASSERT_TRUE(work.inTransaction());
    const TCheckItem f{"function", "f"};
    // Check-out, check-in and undo all run while that transaction is open, each in a transaction
    // of its own on the other connection.
    ASSERT_EQ(run(TCheckOperation::CheckOut, S, {f}).done.size(), 1);
    ASSERT_EQ(run(TCheckOperation::CheckIn, S, {f}).done.size(), 1);
    ASSERT_EQ(run(TCheckOperation::CheckOut, S, {f}).done.size(), 1);
    ASSERT_EQ(run(TCheckOperation::UndoCheckOut, S, {f}).done.size(), 1);
    EXPECT_TRUE(work.inTransaction());
    PgConnection other = db().connectSuper();
    const QString count = sql("select count(*) from @S.items where id = 7", S);
    // A count of 1 here would mean that an operation had committed the user's insert. A count of 0
    // after the commit below would mean that the insert had been lost.
    EXPECT_EQ(other.query(count).value(0, 0), QStringLiteral("0"));
    work.commit();
    EXPECT_EQ(other.query(count).value(0, 0), QStringLiteral("1"));
}

TEST_P(CheckOutDb, DatesAreWrittenAndReadWhateverTheDateStyle)
{
    const QString S = controlled("dates");
    struct Case
    {
        const char* style;
        int day;
    };
    // Day 25 cannot be a month, so a swapped reading fails loudly. Day 4 can: 04/11/2026 read
    // month first is 11 April, a wrong date without an error, which the comparison below would
    // catch.
    for (const Case& k : QList<Case>{{"ISO, DMY", 25}, {"ISO, MDY", 25}, {"SQL, DMY", 4}, {"German", 25}}) {
        SCOPED_TRACE(k.style);
        // Set outside a transaction, because a rollback would take the setting back.
        c().exec(QStringLiteral("set datestyle = '%1'").arg(QString::fromLatin1(k.style)), {},
                 PgConnection::Mode::OutsideTransaction);
        const QDateTime at(QDate(2026, 11, k.day), QTime(10, 30, 15));
        TCheckRequest r;
        r.schema = S;
        r.user = Ann;
        r.items = {{"function", "f"}};
        r.at = at;
        ASSERT_EQ(RunCheckOperation(c(), r).done.size(), 1);
        // The day is padded to two digits, so 4 gives "2026-11-04 10:30:15". This form is expected
        // under every style.
        const QString iso = QStringLiteral("2026-11-%1 10:30:15").arg(k.day, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(GetCheckedDate(c(), S, {"function", "f"}), iso);
        EXPECT_EQ(CodeControlDateText(iso), QStringLiteral("%1/11/2026 10:30:15").arg(k.day, 2, 10, QLatin1Char('0')));
        const QList<THistoryRow> history = ReadHistory(c(), S, {"function", "f"});
        // Ends the test on an empty history, since last() needs at least one row.
        ASSERT_FALSE(history.isEmpty());
        EXPECT_EQ(history.last().checkOutDate, iso);
        // Releases f again, so that the next style can check it out.
        r.operation = TCheckOperation::UndoCheckOut;
        ASSERT_EQ(RunCheckOperation(c(), r).done.size(), 1);
        // Not held any more: the dialogs show the time now, in whole minutes.
        EXPECT_EQ(GetCheckedDate(c(), S, {"function", "f"}), QString());
        // With an empty date the text comes from the time passed in, here 10:30:15 cut to
        // 10:30:00.
        EXPECT_EQ(CheckedDateText(GetCheckedDate(c(), S, {"function", "f"}), at),
                  QStringLiteral("%1/11/2026 10:30:00").arg(k.day, 2, 10, QLatin1Char('0')));
    }
}
