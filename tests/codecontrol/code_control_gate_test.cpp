// The code-control decisions of the workspace, by mark and holder: the gate before an edit, a
// rename, a drop or a trigger's enable and disable; the popup's code-control items; and Load in
// Editor's follow-up.
#include "codecontrol/uCodeControlGate.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace {

using O = TGateDecision::Outcome;
using V = TGateVariant;

// The current user's name in each call of these tests: a row held by "me" is the caller's own, one
// held by "other" belongs to someone else.
const QString me = QStringLiteral("me");

} // namespace

// Runs the gate once per table row and compares both the outcome and the exact message, so a
// change of wording in the gate fails here as well as a change of decision.
TEST(CodeControlGate, DecisionByVariantMarkAndHolder)
{
    const QString readOnly = QStringLiteral("The object is not checked for you, will be opened as read-only.");
    const QString noRename = QStringLiteral("The object is not checked for you, can not rename!");
    const QString skipped = QStringLiteral("The object is not checked for you, it will be skipped.");
    // An empty message is an expectation too: a row with {} demands that the gate returns no text,
    // even for the Stop that Rename gives on mark "N".
    struct Case { V variant; const char* mark; const char* user; O outcome; QString message; };
    // The variant decides what the same mark leads to: "C" held by "other" gives ReadOnly for
    // EditorOpening but Stop for Rename and Action, and "N" stops only Rename. The Action row with
    // "C " and "me " carries trailing blanks and must still count as the caller's own.
    const QList<Case> cases = {
        {V::EditorOpening, "U", " ", O::Ask, {}},
        {V::EditorOpening, "C", "other", O::ReadOnly, readOnly},
        {V::EditorOpening, "C", "me", O::Proceed, {}},
        {V::EditorOpening, "N", " ", O::Proceed, {}},
        {V::EditorOpening, "", "", O::Proceed, {}},
        {V::Rename, "U", " ", O::Ask, {}},
        {V::Rename, "C", "other", O::Stop, noRename},
        {V::Rename, "C", "me", O::Proceed, {}},
        {V::Rename, "N", " ", O::Stop, {}},
        {V::Action, "U", " ", O::Ask, {}},
        {V::Action, "C", "other", O::Stop, skipped},
        {V::Action, "C ", "me ", O::Proceed, {}},
        {V::Action, "N", " ", O::Proceed, {}},
    };
    for (const Case& k : cases) {
        const TGateDecision d = CodeControlGate(k.variant, QString::fromLatin1(k.mark), QString::fromLatin1(k.user), me);
        EXPECT_EQ(d.outcome, k.outcome) << int(k.variant) << k.mark << k.user;
        EXPECT_EQ(d.message, k.message) << int(k.variant) << k.mark << k.user;
    }
}

// The second decision is taken from mark and holder as they stand after the check-out attempt. Ask
// is no longer an expected outcome here: "U" now gives ReadOnly for EditorOpening and Stop for
// Rename.
TEST(CodeControlGate, AfterTheCheckOutOnlyAnObjectNowMineGoesOn)
{
    // Here message only tells whether there is a text, not which one; the loop compares it with
    // the negated isEmpty().
    struct Case { V variant; const char* mark; const char* user; O outcome; bool message; };
    const QList<Case> cases = {
        {V::EditorOpening, "C", "me", O::Proceed, false},
        {V::EditorOpening, "U", " ", O::ReadOnly, false},   // the check-out was cancelled
        {V::EditorOpening, "C", "other", O::ReadOnly, true}, // someone was quicker
        {V::Rename, "U", " ", O::Stop, false},
        {V::Action, "", "", O::Stop, false},                 // the row is gone
        {V::Action, "C", "other", O::Stop, true},
    };
    for (const Case& k : cases) {
        const TGateDecision d =
            CodeControlGateAfterCheckOut(k.variant, QString::fromLatin1(k.mark), QString::fromLatin1(k.user), me);
        EXPECT_EQ(d.outcome, k.outcome) << int(k.variant) << k.mark << k.user;
        EXPECT_EQ(!d.message.isEmpty(), k.message) << int(k.variant) << k.mark << k.user;
    }
}

TEST(CodeControlGate, MenuItemsByMark)
{
    struct Case { const char* mark; const char* user; bool known, out, in, undo, history; };
    // Check-out is offered for "U" alone, check-in and undo for "C" held by the caller, and
    // history for both "U" and "C" whoever the holder is. The unlisted mark "X" gives known false
    // and no items, while "N" is known yet offers nothing either.
    const QList<Case> cases = {
        {"N", " ", true, false, false, false, false},
        {"U", " ", true, true, false, false, true},
        {"C", "me", true, false, true, true, true},
        {"C", "other", true, false, false, false, true},
        {"X", " ", false, false, false, false, false},
    };
    for (const Case& k : cases) {
        const TCodeControlMenuState s =
            CodeControlMenuState(QString::fromLatin1(k.mark), QString::fromLatin1(k.user), me);
        EXPECT_EQ(s.known, k.known) << k.mark << k.user;
        EXPECT_EQ(s.checkOut, k.out) << k.mark << k.user;
        EXPECT_EQ(s.checkIn, k.in) << k.mark << k.user;
        EXPECT_EQ(s.undoCheckOut, k.undo) << k.mark << k.user;
        EXPECT_EQ(s.showHistory, k.history) << k.mark << k.user;
    }
}

// The first argument outranks the mark: with true, "U" and a foreign "C" each lead to a follow-up,
// and with false the same two pairs give None.
TEST(CodeControlGate, LoadInEditorFollowUp)
{
    using F = TLoadFollowUp;
    EXPECT_EQ(LoadInEditorFollowUp(true, QStringLiteral("U"), QStringLiteral(" "), me), F::OfferCheckOut);
    EXPECT_EQ(LoadInEditorFollowUp(true, QStringLiteral("C"), QStringLiteral("other"), me), F::ReadOnly);
    EXPECT_EQ(LoadInEditorFollowUp(true, QStringLiteral("C"), me, me), F::None);
    EXPECT_EQ(LoadInEditorFollowUp(true, QStringLiteral("N"), QStringLiteral(" "), me), F::None);
    // A list that still shows marks of a schema whose code control went off offers nothing.
    EXPECT_EQ(LoadInEditorFollowUp(false, QStringLiteral("U"), QStringLiteral(" "), me), F::None);
    EXPECT_EQ(LoadInEditorFollowUp(false, QStringLiteral("C"), QStringLiteral("other"), me), F::None);
}
