#pragma once

// One schema with at least one object of every kind the browser lists, and the cases that
// catalogs of current servers make hard: a partitioned table with its partition, an identity
// column, a deferrable unique constraint (the server adds a trigger for it), a disabled
// trigger, a function with OUT parameters, a procedure (listed with the functions) and an
// aggregate (not listed), a foreign key into another schema, names in mixed case with a quote,
// a backup schema of code control and a control table.

#include "platform/pg/PgQuote.h"
#include "support/PgTestDatabase.h"
#include "sql/uBrowserLists.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for names and lists of names.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace browser_fixture {

inline const QString& schema()
{
    static const QString name = QStringLiteral("brw");
    return name;
}

// A role that cannot log in, cluster-wide, so named after this test program's database.
inline QString roleName()
{
    return QStringLiteral("brw_role_%1").arg(QCoreApplication::applicationPid());
}

inline void create()
{
    PgTestDatabase& db = PgTestDatabase::instance();
    db.execSuper(QStringLiteral(R"SQL(
create schema brw;
create schema brw_other;
create schema backup_brw;
create schema "Mixed'Case";
create table brw_other.thing (id int primary key);
create table brw.customer (id int primary key, name text) with (fillfactor = 70);
alter index brw.customer_pkey set (fillfactor = 80);
create table brw."Odd'Name" (id int constraint "Odd'Name_pkey" primary key, note text) with (autovacuum_enabled = false);
create table brw.orders (
  id int generated always as identity primary key,
  customer_id int constraint orders_customer_fk references brw.customer (id) on delete cascade,
  owner_id int constraint orders_owner_fk references brw.customer (id) match full on update set null
    deferrable initially deferred,
  thing_id int constraint orders_thing_fk references brw_other.thing (id) deferrable,
  code text constraint orders_code_key unique deferrable initially deferred,
  qty int constraint orders_qty_check check (qty > 0),
  note text);
create index orders_note_idx on brw.orders (note);
create table brw.measurement (id int primary key, v int constraint measurement_v_check check (v >= 0))
  partition by range (id);
create table brw.measurement_2024 partition of brw.measurement for values from (0) to (1000);
create table brw.xx_source_control (id int);
create table brw_other.customer (id int);
create function brw.audit_fn() returns trigger language plpgsql as $$begin return new; end$$;
create function brw.audit_strict_fn() returns trigger language plpgsql stable strict security definer
  as $$begin return new; end$$;
create function brw.add_one(i int) returns int language sql immutable strict as 'select i + 1';
create function brw.split_name(full_name text, out first_name text, out last_name text) language sql stable
  as $$select split_part(full_name, ' ', 1), split_part(full_name, ' ', 2)$$;
create function brw.gen_ids() returns setof int language sql volatile security definer as 'select 1';
create aggregate brw.total(int) (sfunc = int4pl, stype = int);
create procedure brw.do_nothing() language sql as 'select 1';
create function brw_other.elsewhere() returns int language sql as 'select 1';
create trigger trg_orders_ins before insert on brw.orders for each row execute function brw.audit_fn();
create trigger trg_orders_upd after update or delete on brw.orders for each statement execute function brw.audit_fn();
alter table brw.orders disable trigger trg_orders_upd;
create trigger trg_measurement after insert on brw.measurement for each row execute function brw.audit_fn();
create view brw.customer_view as select id, name from brw.customer;
create view brw."Odd'View" as select 1 as x;
create rule orders_upd_notify as on update to brw.orders do also notify orders;
create rule odd_del as on delete to brw."Odd'Name" do instead nothing;
create rule customer_view_ins as on insert to brw.customer_view do instead
  insert into brw.customer values (new.id, new.name);
create domain brw.positive_int as integer not null check (value > 0);
create domain brw.email_text as text;
create domain brw."Odd'Domain" as varchar(10);
create sequence brw.invoice_seq;
create type brw.address_t as (street text, city text);
insert into brw.customer select g, 'c' || g from generate_series(1, 5) g;
analyze brw.customer;
analyze brw.orders;
)SQL"));
    db.execSuper(QStringLiteral("create role %1 nologin").arg(quoteIdent(roleName())));
    db.grantUsage(schema());
}

inline void drop()
{
    try {
        PgTestDatabase::instance().execSuper(QStringLiteral("drop role if exists %1").arg(quoteIdent(roleName())));
    } catch (...) {
    }
}

// Every page's names in list order, for a session that has a temporary table my_temp of its
// own (another session's other_temp is never listed). The two cluster-wide pages (Roles, Users)
// are checked by what they must and must not hold.
inline QStringList tables()
{
    return {QStringLiteral("Odd'Name"), QStringLiteral("customer"), QStringLiteral("measurement"),
            QStringLiteral("measurement_2024"), QStringLiteral("orders"), QStringLiteral("my_temp")};
}

struct ExpectedList
{
    TBrowserKind kind;
    QStringList names;
};

inline QList<ExpectedList> expectedLists()
{
    return {
        {bkTable, tables()},
        {bkView, {"Odd'View", "customer_view"}},
        {bkTrigger, {"trg_measurement", "trg_orders_ins", "trg_orders_upd"}},
        {bkTgFunction, {"audit_fn", "audit_strict_fn"}},
        {bkFunction, {"add_one", "do_nothing", "gen_ids", "split_name"}},
        {bkPrimaryKey, {"Odd'Name_pkey", "customer_pkey", "measurement_2024_pkey", "measurement_pkey", "orders_pkey"}},
        {bkForeignKey, {"orders_customer_fk", "orders_owner_fk", "orders_thing_fk"}},
        {bkIndex, {"orders_code_key", "orders_note_idx"}},
        {bkCheck, {"measurement_v_check", "measurement_v_check", "orders_qty_check"}},
        {bkRule, {"customer_view_ins", "odd_del", "orders_upd_notify"}},
        {bkDomain, {"Odd'Domain", "email_text", "positive_int"}},
        {bkSequence, {"invoice_seq", "orders_id_seq"}},
        {bkCompType, {"address_t"}},
        {bkSchema, {"Mixed'Case", "brw", "brw_other", "public"}},
        {bkLanguage, {"c", "internal", "plpgsql", "sql"}},
    };
}

} // namespace browser_fixture
