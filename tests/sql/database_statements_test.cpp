// The rules of the create- and drop-database dialogs: the statements, the order of the input
// messages, the lists they offer and what counts as the same database.
#include "platform/pg/PgConnection.h"
#include "sql/DatabaseStatements.h"

#include <gtest/gtest.h>

namespace {
// Plain std::string compares with the char literals of the tables and prints readably when a check
// fails.
std::string s(const QString& text) { return text.toStdString(); }
} // namespace

// An empty field leaves out its clause, and the clauses keep one order: owner, encoding,
// tablespace, template, connection limit. Names go in double quotes and the encoding, a string
// literal, in single ones, each doubling its own kind of quote inside: x'y becomes 'x''y'.
TEST(DatabaseStatements, CreateStatement)
{
    // The fields are name, owner, encoding, tablespace, template and connection limit. The limit
    // is text, and both "" and "0" mean no limit clause.
    struct Case { TNewDatabase in; const char* sql; };
    const Case cases[] = {
        {{"sales", "", "", "", "", "0"}, "create database \"sales\";"},
        {{"sales", "ana", "", "", "", "0"}, "create database \"sales\" owner \"ana\";"},
        // A limit of 0 would let only superusers in: it is left to the server's default.
        {{"sales", "ana", "UTF8", "fast", "tpl", "0"},
         "create database \"sales\" owner \"ana\" encoding 'UTF8' tablespace \"fast\" template \"tpl\";"},
        {{"sales", "ana", "UTF8", "fast", "tpl", "10"},
         "create database \"sales\" with owner \"ana\" encoding 'UTF8' tablespace \"fast\" template \"tpl\" "
         "connection limit = 10;"},
        {{"sales", "", "LATIN1", "", "", "5"}, "create database \"sales\" encoding 'LATIN1' connection limit = 5;"},
        {{"sales", "", "", "", "", ""}, "create database \"sales\";"},
        {{"My \"Db\" 2", "O'Neil", "x'y", "Big Space", "Tpl\"1", "0"},
         "create database \"My \"\"Db\"\" 2\" owner \"O'Neil\" encoding 'x''y' tablespace \"Big Space\" "
         "template \"Tpl\"\"1\";"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(BuildCreateDatabaseStatement(c.in)), c.sql);
}

// The name is used exactly as listed, blanks and case included, because " padded " and "padded"
// are different databases to the server. Unlike the create statement, this one has no closing
// semicolon.
TEST(DatabaseStatements, DropStatementQuotesTheListedName)
{
    EXPECT_EQ(s(BuildDropDatabaseStatement(QStringLiteral("MyDb"))), "drop database \"MyDb\"");
    EXPECT_EQ(s(BuildDropDatabaseStatement(QStringLiteral("My \"Db\""))), "drop database \"My \"\"Db\"\"\"");
    EXPECT_EQ(s(BuildDropDatabaseStatement(QStringLiteral(" padded "))), "drop database \" padded \"");
}

// Only one message comes back, and a later check replaces an earlier one: with name, host and user
// all empty, the user's message is returned. A host of one blank counts as empty.
TEST(DatabaseStatements, InputMessageIsTheLastEmptyOne)
{
    // An empty message means that the input is complete.
    struct Case { const char* name; const char* host; const char* user; const char* password; const char* message; };
    const Case cases[] = {
        {"db", "h", "u", "p", ""},
        {"", "h", "u", "p", "Enter the name of the database !"},
        {"db", " ", "u", "p", "Enter the hostname of the database !"},
        {"db", "h", "", "p", "Enter the username of the database !"},
        {"", "h", "u", "", "Enter the password of the database !"},
        {"", "", "", "p", "Enter the username of the database !"},
        {"", "", "u", "p", "Enter the hostname of the database !"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(CreateDatabaseInputMessage(QString::fromLatin1(c.name), QString::fromLatin1(c.host),
                                               QString::fromLatin1(c.user), QString::fromLatin1(c.password))),
                  c.message)
            << c.name << "/" << c.host << "/" << c.user << "/" << c.password;
}

TEST(DatabaseStatements, ListsLeaveOutTheServersOwn)
{
    // The comparison is case-sensitive: "postgres" is dropped, but "Postgres" is another database
    // and stays. The remaining entries keep their order.
    EXPECT_EQ(TemplateChoices({"template1", "postgres", "Postgres", "sales"}),
              QStringList({"template1", "Postgres", "sales"}));
    EXPECT_EQ(OwnerChoices({"postgres", "ana"}), QStringList({"ana"}));
    EXPECT_EQ(TablespaceChoices({"pg_default", "fast", "pg_global"}), QStringList({"fast"}));
    // Blanks around the number are ignored, but the rest must be a number as a whole: "54x" gives
    // 0, not 54.
    EXPECT_EQ(DecimalOrZero(QStringLiteral(" 5433 ")), 5433);
    EXPECT_EQ(DecimalOrZero(QString()), 0);
    EXPECT_EQ(DecimalOrZero(QStringLiteral("54x")), 0);
}

// Hosts are compared loosely: case doesn't matter, and localhost equals 127.0.0.1. An empty host
// with port 0 matches localhost on 5432. Database names are compared exactly, since quoted names
// that differ in case are different databases.
TEST(DatabaseStatements, SameDatabase)
{
    struct Case { const char* hostA; int portA; const char* dbA; const char* hostB; int portB; const char* dbB; bool same; };
    const Case cases[] = {
        {"localhost", 5432, "sales", "127.0.0.1", 5432, "sales", true},
        {"", 0, "sales", "localhost", 5432, "sales", true},
        {"DB1.example", 5432, "sales", "db1.example", 5432, "sales", true},
        {"localhost", 5432, "sales", "localhost", 5433, "sales", false},
        {"localhost", 5432, "sales", "localhost", 5432, "Sales", false},
        {"db1", 5432, "sales", "db2", 5432, "sales", false},
    };
    for (const Case& c : cases) {
        // Only host, port and database are set; the other parameters keep their defaults on both
        // sides, so the result rests on these three.
        PgConnectionParams a;
        a.host = QString::fromLatin1(c.hostA);
        a.port = c.portA;
        a.database = QString::fromLatin1(c.dbA);
        PgConnectionParams b;
        b.host = QString::fromLatin1(c.hostB);
        b.port = c.portB;
        b.database = QString::fromLatin1(c.dbB);
        EXPECT_EQ(SameDatabase(a, b), c.same) << c.hostA << " " << c.dbA << " / " << c.hostB << " " << c.dbB;
    }
}
