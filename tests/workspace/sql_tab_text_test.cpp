/*
 * Checks the plain text routines behind the SQL tabs, without a window or a database: finding,
 * replacing, capitalising and correcting typed words. The first three run mainly from tables of
 * cases, and a failed comparison usually prints the input text to tell which case broke. Only the
 * finder carries state between calls, so each case gets a new one and sends its steps through it
 * in order. The other routines depend on their arguments alone in these tests.
 */
#include "workspace/uSqlTab.h"
#include "common/uSqlTabFind.h"
#include "workspace/uSqlTabs.h"

#include <gtest/gtest.h>

TEST(Find, CyclesThroughTheTextAndStartsAgainAfterTheLastMatch)
{
    // start counts only when found is true and message only when it is false; the unused one is a
    // filler.
    struct Step
    {
        bool found;
        int start;
        QString message;
    };
    struct Case
    {
        QString text, what;
        QList<Step> steps;
    };
    const Case cases[] = {
        {"xx abc yy", "abc",
         {{true, 3, ""}, {false, 0, "There is no occurrence for \"abc\""}, {true, 3, ""}}},
        {"abc abc", "abc", {{true, 0, ""}, {true, 4, ""}, {false, 0, "There is no occurrence for \"abc\""}, {true, 0, ""}}},
        {"nothing here", "abc", {{false, 0, "Could not find: abc"}, {false, 0, "Could not find: abc"}}},
        // Exact case; overlapping matches are found one after the other's end.
        {"ABC abc", "abc", {{true, 4, ""}}},
        {"aaaa", "aa", {{true, 0, ""}, {true, 2, ""}, {false, 0, "There is no occurrence for \"aa\""}}},
    };
    for (const Case& c : cases) {
        TTextFinder finder;
        int i = 0;
        for (const Step& s : c.steps) {
            const TTextFinder::Step got = finder.FindNext(c.text, c.what);
            EXPECT_EQ(got.found, s.found) << c.text.toStdString() << " step " << i;
            if (s.found) {
                EXPECT_EQ(got.start, s.start) << c.text.toStdString() << " step " << i;
                EXPECT_EQ(got.length, c.what.size());
            } else {
                EXPECT_EQ(got.message, s.message);
            }
            ++i;
        }
    }
}

TEST(Replace, AllEndsEvenWhenTheReplacementHoldsTheSearchedText)
{
    struct Case
    {
        QString text, what, with, expected;
        int count;
    };
    const Case cases[] = {
        {"a.b.c", ".", "..", "a..b..c", 2},
        {"id id id", "id", "t.id", "t.id t.id t.id", 3},
        {"abcabc", "abc", "", "", 2},
        {"nothing", "x", "y", "nothing", 0},
        {"Aa aa", "aa", "b", "Aa b", 1},
    };
    for (const Case& c : cases) {
        // ReplaceAllIn changes its argument, so it gets a copy of the constant case. For "a.b.c"
        // with "." to ".." it counts 2, as inserted dots are not searched again.
        QString text = c.text;
        EXPECT_EQ(ReplaceAllIn(text, c.what, c.with), c.count) << c.text.toStdString();
        EXPECT_EQ(text, c.expected) << c.text.toStdString();
    }
    // After the match at 0 the search goes on at 2, so the overlapping match at 1 is not reported.
    EXPECT_EQ(ReplaceAllOffsets("aaaa", "aa"), QList<int>({0, 2}));
    EXPECT_EQ(FindFirst("select from", "from"), 7);
    EXPECT_EQ(FindFirst("select", "FROM"), -1);
}

TEST(CaseChange, CapitaliseTrimsAndStartsWordsOnlyAfterBlanks)
{
    struct Case
    {
        QString text, expected;
    };
    // In the third case only the blank before "four" starts a word; "two" after a tab and "three"
    // after a line break stay small. Blanks inside the text are kept.
    const Case cases[] = {
        {"  hello   WORLD", "Hello   World"},
        {"árvore édito", "Árvore Édito"},
        {"one\ttwo\nthree four", "One\ttwo\nthree Four"},
        {"", ""},
        {"x", "X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapitalizeText(c.text), c.expected) << c.text.toStdString();
}

TEST(AutoCorrect, FixesTyposButNotWordsTypedOnPurpose)
{
    // An empty result means that there is nothing to correct, as for "from", which is already
    // right.
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("wher"), QStringLiteral("where"));
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("selecs"), QStringLiteral("select"));
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("grop"), QStringLiteral("group"));
    // "al" is a common alias, "form" a common table or column name.
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("al"), QString());
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("form"), QString());
    EXPECT_EQ(TSqlTabAutoCorrect::Correction("from"), QString());
}
