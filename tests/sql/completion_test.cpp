// How completion reads what was typed and writes a chosen name back, without a server.
#include "sql/uCompletion.h"

#include <gtest/gtest.h>

namespace {

// QuoteNameAsNeeded and ColumnItems take this set as the words that need quotes although they are
// plain lower case. Two tests share it: without "order" here, the star entry below would end in a
// bare order.
const QSet<QString> kKeywords = {QStringLiteral("select"), QStringLiteral("user"), QStringLiteral("order")};

} // namespace

// Unquoted parts fold to lower case, quoted parts keep their case, and a doubled quote inside
// quotes becomes one. Text that isn't a whole name, such as an unclosed quote or an empty part,
// gives an empty list, not the parts read so far.
TEST(Completion, NamesAreReadAsSqlReadsThem)
{
    struct Case
    {
        const char* text;
        QStringList parts;
    };
    const Case cases[] = {
        {"Orders", {"orders"}},
        {"\"Orders\"", {"Orders"}},
        {"public.Orders", {"public", "orders"}},
        {"\"My Schema\".\"Total Amount\"", {"My Schema", "Total Amount"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"ÄBC", {"Äbc"}}, // only ASCII letters fold
        {"\"open", {}},
        {"a..b", {}},
        {"a.", {}},
        {"", {}},
        {"\"\"", {}},
        {"a b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadSqlName(QString::fromUtf8(c.text)), c.parts);
    }
}

// The two functions are checked as a chain: the word found before the caret, still with its quotes
// and schema, is what CompletionTableName gets. A wrong word can therefore fail both checks.
TEST(Completion, TheWordBeforeTheCaretAndTheTableItNames)
{
    struct Case
    {
        const char* before;
        const char* word;
        // Empty when there is no word, or when its qualifier is another schema, as in
        // other.orders. A name without a qualifier passes whatever the schema.
        const char* table; // in schema "shop"
    };
    const Case cases[] = {
        {"select * from Orders", "Orders", "orders"},
        {"select * from \"Orders\"", "\"Orders\"", "Orders"},
        {"select x from shop.\"Orders\"", "shop.\"Orders\"", "Orders"},
        {"select x from other.orders", "other.orders", ""},
        {"where (\"Total Amount\"", "\"Total Amount\"", "Total Amount"},
        {"f(\"a\"\"b\"", "\"a\"\"b\"", "a\"b"},
        {"x = ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const QString word = WordBeforeCaret(QString::fromUtf8(c.before));
        EXPECT_EQ(word, QString::fromUtf8(c.word));
        EXPECT_EQ(CompletionTableName(word, QStringLiteral("shop")), QString::fromUtf8(c.table));
    }
}

// A name stays bare if it starts with a lower-case ASCII letter or an underscore, goes on with
// those, digits or $, and is no keyword. So _x1$ stays bare while $x and é are quoted.
TEST(Completion, ChosenNamesAreWrittenAsQuoteIdentWould)
{
    const QList<QPair<const char*, const char*>> cases = {
        {"orders", "orders"},       {"Orders", "\"Orders\""}, {"Total Amount", "\"Total Amount\""},
        {"_x1$", "_x1$"},           {"1abc", "\"1abc\""},     {"$x", "\"$x\""},
        {"user", "\"user\""},       {"a\"b", "\"a\"\"b\""},   {"é", "\"é\""},
    };
    for (const auto& [name, written] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QuoteNameAsNeeded(QString::fromUtf8(name), kKeywords), QString::fromUtf8(written));
    }
}

TEST(Completion, TheStarEntryHoldsEveryColumnQuoted)
{
    const QList<TCompletionItem> items =
        ColumnItems({QStringLiteral("id"), QStringLiteral("Total Amount"), QStringLiteral("order")}, kKeywords);
    // An ASSERT, since the at() calls below would be out of range on a shorter list. Three columns
    // plus the star make four, so column n (from 0) is item n + 1.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0).name, QStringLiteral("*"));
    EXPECT_EQ(items.at(0).insert, QStringLiteral("id,\"Total Amount\",\"order\""));
    // The name shown stays unquoted; only the inserted text carries the quotes.
    EXPECT_EQ(items.at(2).name, QStringLiteral("Total Amount"));
    EXPECT_EQ(items.at(2).insert, QStringLiteral("\"Total Amount\""));
    for (const TCompletionItem& i : items)
        EXPECT_EQ(i.kind, QStringLiteral("field"));
    EXPECT_TRUE(ColumnItems({}, kKeywords).isEmpty()); // no table, no "*"
}

// The scanner looks for the innermost call still open at the end of the text and counts its own
// commas. In "select g(f(1), " the call to f is already closed, so the one comma counts for g and
// the argument is 1.
TEST(Completion, TheHintScannerFindsTheCallAndTheArgument)
{
    // The predicate gets the bare name, already folded unless it was quoted, so "Mixed" is found
    // only through quotes. The schema is checked apart from it: other.total is refused although
    // total is in the set.
    const QSet<QString> functions = {QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("Mixed"),
                                     QStringLiteral("total")};
    const auto isFunction = [&functions](const QString& n) { return functions.contains(n); };
    struct Case
    {
        const char* text;
        bool found;
        const char* name;
        // Counted from 0, so a call just opened is at argument 0.
        int argument;
    };
    const Case cases[] = {
        {"select f(1, ", true, "f", 1},
        {"select f(", true, "f", 0},
        {"select g(f(1), ", true, "g", 1},
        {"select g(1, f(2, 3", true, "f", 1},
        {"select g(1, h(2, 3", true, "g", 1}, // h is no function: the call around it is
        {"select F (1, 2, ", true, "f", 2},
        {"select \"Mixed\"(1, ", true, "Mixed", 1},
        {"select Mixed(1, ", false, "", 0}, // reads as mixed
        {"select shop.total(1, ", true, "total", 1},
        {"select other.total(1, ", false, "", 0},
        {"select f('a, b', ", true, "f", 1},
        {"select f(\"x,y\", ", true, "f", 1},
        {"select f(1) -- g(\n, ", false, "", 0},
        {"select f(1), ", false, "", 0},
        {"select (1, ", false, "", 0},
        {"select x", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const THintCall call = FindHintCall(QString::fromUtf8(c.text), QStringLiteral("shop"), isFunction);
        EXPECT_EQ(call.found, c.found);
        // With no call found, name and argument are left unchecked.
        if (c.found) {
            EXPECT_EQ(call.name, QString::fromUtf8(c.name));
            EXPECT_EQ(call.argument, c.argument);
        }
    }
}
