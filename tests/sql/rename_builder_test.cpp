// The rename dialogs' statements, without a server: every kind, code control on or off (the
// backup copy there or missing, the control row shared by another object or not) and names that
// need quoting.
#include "sql/uRenameObject.h"

#include <gtest/gtest.h>

namespace {

// One rename and the whole script it must give, in the order the statements have to run.
struct RenameCase
{
    // Free text for the reader; the name generator below turns it into a valid test name, so two
    // labels must not become equal there.
    const char* label;
    TRenameSource source;
    QString newName;
    QStringList statements;
};

// Sets everything but the kind and name to fixed values. The table matters for checks and
// triggers, whose names are unique within a table only. A schema case carries its own name in
// name, and its expected backup name comes from that: Sales gives backup_Sales, not backup_s.
TRenameSource src(TBrowserKind kind, const QString& name, const QString& table = {})
{
    TRenameSource s;
    s.kind = kind;
    s.schema = QStringLiteral("s");
    s.backupSchema = QStringLiteral("backup_s");
    s.name = name;
    s.table = table;
    return s;
}

// The identity is the argument list that tells overloads apart. Left empty it still yields f(),
// since PostgreSQL needs the list to pick one of several functions.
TRenameSource routine(TBrowserKind kind, const QString& name, const QString& identity, bool procedure = false)
{
    TRenameSource s = src(kind, name);
    s.identity = identity;
    s.procedure = procedure;
    return s;
}

// Turns code control on and describes what was found on the server. With copy set, the backup
// object is renamed as well. The other two flags choose what happens to the control row: neither
// moves it with an update, shared alone inserts a second row for the new name, newRow alone
// deletes the old row, and both together leave the rows untouched.
TRenameSource controlled(TRenameSource s, bool copy = true, bool shared = false, bool newRow = false)
{
    s.codeControl = true;
    s.control.copyExists = copy;
    s.control.oldNameShared = shared;
    s.control.newNameHasRow = newRow;
    return s;
}

// Wraps another source, so the expected statement names pg_temp."t" where the plain one has
// "s"."t".
TRenameSource temporary(TRenameSource s)
{
    s.temporary = true;
    return s;
}

// Keeps the tables below short; the text is taken as UTF-8.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The control row's update for v renamed to w. It stands before kCases because that array copies
// its value, and objects at namespace scope are initialised in the order they appear in the file.
const QString viewControl = Q("update \"s\".\"xx_source_control\" \r   set object_name = 'w' \r"
                              " where schema_backup = 'backup_s' \r   and object_type = 'view' \r"
                              "   and object_name = 'v'; \r");
// The history follows the object even where the control row is deleted instead of updated, so
// three of the view cases end with this text. Its conditions come in another order than above, and
// the comparison is exact.
const QString viewHistory = Q("update \"s\".\"xx_source_control_hist\" \r   set object_name = 'w' \r"
                              " where object_name = 'v' \r   and object_type = 'view' \r"
                              "   and schema_backup = 'backup_s'; \r");

// Names go in by two rules, which the cases mix on purpose: as an identifier it's becomes "it's"
// and a"b becomes "a""b", while as a string it's becomes 'it''s' and a"b stays as it is. Views are
// renamed with alter table and primary keys with alter index. A shared name gets no history
// statement, because the history still belongs to the object that keeps the name. In the
// controlled schema the first statement has already renamed it, so the two updates must look for
// the control tables under "it's".
const RenameCase kCases[] = {
    {"user", src(bkUser, Q("a\"b")), Q("it's"), {Q("alter role \"a\"\"b\"\r  rename to \"it's\";\r")}},
    {"role", src(bkRole, Q("Mixed")), Q("mixed"), {Q("alter role \"Mixed\"\r  rename to \"mixed\";\r")}},
    {"table", src(bkTable, Q("t")), Q("T2"), {Q("alter table \"s\".\"t\" \rrename to \"T2\";")}},
    {"temporary table", temporary(src(bkTable, Q("t"))), Q("u"), {Q("alter table pg_temp.\"t\" \rrename to \"u\";")}},
    {"check on its table", src(bkCheck, Q("chk_x"), Q("a\"b")), Q("chk_y"),
     {Q("alter table \"s\".\"a\"\"b\" \rrename constraint \"chk_x\" to \"chk_y\";\r")}},
    {"index", src(bkIndex, Q("i")), Q("it's"), {Q("alter index \"s\".\"i\" \rrename to \"it's\";")}},
    {"primary key", src(bkPrimaryKey, Q("t_pk")), Q("T_PK"), {Q("alter index \"s\".\"t_pk\" \rrename to \"T_PK\";")}},
    {"language", src(bkLanguage, Q("plx")), Q("ply"), {Q("alter language \"plx\"\r  rename to \"ply\";\r")}},
    {"function by its overload", routine(bkFunction, Q("f"), Q("a integer, b text")), Q("g"),
     {Q("alter function \"s\".\"f\"(a integer, b text)\rrename to \"g\";\r")}},
    {"function without arguments", routine(bkFunction, Q("f"), QString()), Q("g"),
     {Q("alter function \"s\".\"f\"()\rrename to \"g\";\r")}},
    {"procedure", routine(bkFunction, Q("p"), Q("integer"), true), Q("q"),
     {Q("alter procedure \"s\".\"p\"(integer)\rrename to \"q\";\r")}},
    {"trigger function", routine(bkTgFunction, Q("tf"), QString()), Q("tg"),
     {Q("alter function \"s\".\"tf\"() \rrename to \"tg\";\r")}},
    {"trigger on its table", src(bkTrigger, Q("audit"), Q("t1")), Q("Audit"),
     {Q("alter trigger \"audit\" on \"s\".\"t1\" \rrename to \"Audit\";\r")}},
    {"view", src(bkView, Q("v")), Q("w"), {Q("alter table \"s\".\"v\" \rrename to \"w\";\r")}},
    {"controlled view", controlled(src(bkView, Q("v"))), Q("w"),
     {Q("alter table \"s\".\"v\" \rrename to \"w\";\r"),
      Q("/*UPDATE VIEW OF THE CODE CONTROL*/\ralter table \"backup_s\".\"v\" \rrename to \"w\";\r"), viewControl,
      viewHistory}},
    {"controlled view without its copy", controlled(src(bkView, Q("v")), false), Q("w"),
     {Q("alter table \"s\".\"v\" \rrename to \"w\";\r"), viewControl, viewHistory}},
    {"controlled view onto a name with a row", controlled(src(bkView, Q("v")), true, false, true), Q("w"),
     {Q("alter table \"s\".\"v\" \rrename to \"w\";\r"),
      Q("/*UPDATE VIEW OF THE CODE CONTROL*/\ralter table \"backup_s\".\"v\" \rrename to \"w\";\r"),
      Q("delete from \"s\".\"xx_source_control\" \r where schema_backup = 'backup_s' \r   and object_type = 'view' \r"
        "   and object_name = 'v'; \r"),
      viewHistory}},
    {"controlled overload whose name another keeps", controlled(routine(bkFunction, Q("f"), Q("integer")), true, true),
     Q("it's"),
     {Q("alter function \"s\".\"f\"(integer)\rrename to \"it's\";\r"),
      Q("/*UPDATE FUNCTION OF THE CODE CONTROL*/\ralter function \"backup_s\".\"f\"(integer)\rrename to \"it's\";\r"),
      Q("insert into \"s\".\"xx_source_control\" \r   (schema_backup, object_name, object_type, checked_user, "
        "checked_date, state) \rselect schema_backup, 'it''s', object_type, checked_user, checked_date, state \r"
        "  from \"s\".\"xx_source_control\" \r where schema_backup = 'backup_s' \r   and object_type = 'function' \r"
        "   and object_name = 'f'; \r")}},
    {"controlled overload onto a controlled name", controlled(routine(bkFunction, Q("f"), Q("integer")), false, true, true),
     Q("g"), {Q("alter function \"s\".\"f\"(integer)\rrename to \"g\";\r")}},
    {"controlled trigger function", controlled(routine(bkTgFunction, Q("tf"), QString())), Q("tg"),
     {Q("alter function \"s\".\"tf\"() \rrename to \"tg\";\r"),
      Q("/*UPDATE TRIGGER FUNCTION OF THE CODE CONTROL*/\ralter function \"backup_s\".\"tf\"() \rrename to \"tg\";\r"),
      Q("update \"s\".\"xx_source_control\" \r   set object_name = 'tg' \r where schema_backup = 'backup_s' \r"
        "   and object_type = 'trigger_function' \r   and object_name = 'tf'; \r"),
      Q("update \"s\".\"xx_source_control_hist\" \r   set object_name = 'tg' \r where object_name = 'tf' \r"
        "   and object_type = 'trigger_function' \r   and schema_backup = 'backup_s'; \r")}},
    {"controlled trigger shared by another table", controlled(src(bkTrigger, Q("audit"), Q("t1")), true, true),
     Q("a\"b"),
     {Q("alter trigger \"audit\" on \"s\".\"t1\" \rrename to \"a\"\"b\";\r"),
      Q("/*UPDATE TRIGGER OF THE CODE CONTROL*/\ralter trigger \"audit\" on \"backup_s\".\"t1\" \rrename to "
        "\"a\"\"b\";\r"),
      Q("insert into \"s\".\"xx_source_control\" \r   (schema_backup, object_name, object_type, checked_user, "
        "checked_date, state) \rselect schema_backup, 'a\"b', object_type, checked_user, checked_date, state \r"
        "  from \"s\".\"xx_source_control\" \r where schema_backup = 'backup_s' \r   and object_type = 'trigger' \r"
        "   and object_name = 'audit'; \r")}},
    {"code control ignored for a table", controlled(src(bkTable, Q("t"))), Q("u"),
     {Q("alter table \"s\".\"t\" \rrename to \"u\";")}},
    {"schema", src(bkSchema, Q("Sales")), Q("sales"), {Q("alter schema \"Sales\" rename to \"sales\";\r")}},
    {"controlled schema with its backup", controlled(src(bkSchema, Q("Sales"))), Q("it's"),
     {Q("alter schema \"Sales\" rename to \"it's\";\r"),
      Q("alter schema \"backup_Sales\" rename to \"backup_it's\";\r"),
      Q("update \"it's\".\"xx_source_control\" set schema_backup = 'backup_it''s' where schema_backup = "
        "'backup_Sales';\r"),
      Q("update \"it's\".\"xx_source_control_hist\" set schema_backup = 'backup_it''s' where schema_backup = "
        "'backup_Sales';\r")}},
};

class RenameScript : public testing::TestWithParam<RenameCase>
{
};

TEST_P(RenameScript, StatementsExact)
{
    const RenameCase& c = GetParam();
    // Compares the lists whole, so a missing, extra or reordered statement fails just as a changed
    // character does.
    EXPECT_EQ(BuildRenameScript(c.source, c.newName), c.statements);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenameScript, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RenameCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a name,
                             // so "check on its table" is registered as check_on_its_table.
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// PostgreSQL cuts identifiers at 63 bytes. The prefix backup_ takes 7 of them, so a new name of 57
// characters gives 64 and is refused, while 56 gives exactly 63 and passes.
TEST(RenameScript, ABackupSchemaNameTheServerWouldCutIsRefused)
{
    // Code control has to be on: the 57 characters would fit as a schema name by themselves, and
    // it is the derived backup name that is too long.
    TRenameSource s = controlled(src(bkSchema, Q("s")));
    EXPECT_THROW(BuildRenameScript(s, QString(57, QLatin1Char('x'))), TCompileRefusal);
    EXPECT_NO_THROW(BuildRenameScript(s, QString(56, QLatin1Char('x'))));
}

} // namespace
