/*
 * Turns an object's mark, its holder and the current user into plain decisions, with no window or
 * database involved. CodeControlGate comes first; when it answers Ask,
 * CodeControlGateAfterCheckOut judges the state read after the check-out. The menu and loading
 * functions use the same two holder tests, so a change there affects all four. Marks and names are
 * compared without surrounding blanks but with regard to case.
 */
#include "uCodeControlGate.h"

const QString GateQuestion = QStringLiteral("The object is not checked, you want to check?");

namespace {

// Padding makes no other user: "dev1 " and "dev1" are the same holder. For a mark other than C
// both this and heldByMe are false.
bool heldByOther(const QString& mark, const QString& user, const QString& me)
{
    return mark.trimmed() == QLatin1String("C") && user.trimmed() != me.trimmed();
}

bool heldByMe(const QString& mark, const QString& user, const QString& me)
{
    return mark.trimmed() == QLatin1String("C") && user.trimmed() == me.trimmed();
}

TGateDecision refusal(TGateVariant variant)
{
    switch (variant) {
    case TGateVariant::EditorOpening:
        return {TGateDecision::ReadOnly, QStringLiteral("The object is not checked for you, will be opened as read-only.")};
    case TGateVariant::Rename:
        return {TGateDecision::Stop, QStringLiteral("The object is not checked for you, can not rename!")};
    case TGateVariant::Action:
        return {TGateDecision::Stop, QStringLiteral("The object is not checked for you, it will be skipped.")};
    }
    // Reached only by a value outside the enumeration; the default decision is Proceed without a
    // message.
    return {};
}

} // namespace

TGateDecision CodeControlGate(TGateVariant variant, const QString& mark, const QString& checkedUser, const QString& me)
{
    const QString m = mark.trimmed();
    // Tested first, since neither holder test matches a free object. Mark N falls through to
    // Proceed, except that a rename stops without a message.
    if (m == QLatin1String("U"))
        return {TGateDecision::Ask, {}};
    if (heldByOther(m, checkedUser, me))
        return refusal(variant);
    // A rename goes on only for an object checked out by me; an unknown mark renames nothing.
    if (variant == TGateVariant::Rename && !heldByMe(m, checkedUser, me))
        return {TGateDecision::Stop, {}};
    return {TGateDecision::Proceed, {}};
}

TGateDecision CodeControlGateAfterCheckOut(TGateVariant variant, const QString& mark, const QString& checkedUser,
                                           const QString& me)
{
    if (heldByMe(mark, checkedUser, me))
        return {TGateDecision::Proceed, {}};
    // Still free (the check-out was cancelled) or taken by someone else meanwhile.
    TGateDecision d = refusal(variant);
    // The message speaks of another holder, so it is dropped for an object still free; the
    // outcome, ReadOnly or Stop, stays.
    if (mark.trimmed() != QLatin1String("C"))
        d.message.clear();
    return d;
}

const QString LoadedElsewhereMessage =
    QStringLiteral("The object to be loaded already come to another station, will open as read-only!");

TCodeControlMenuState CodeControlMenuState(const QString& mark, const QString& checkedUser, const QString& me)
{
    const QString m = mark.trimmed();
    if (m == QLatin1String("N"))
        return {true, false, false, false, false};
    if (m == QLatin1String("U"))
        return {true, true, false, false, true};
    if (heldByMe(m, checkedUser, me))
        return {true, false, true, true, true};
    if (heldByOther(m, checkedUser, me))
        return {true, false, false, false, true};
    // An unknown or empty mark gives known = false.
    return {};
}

TLoadFollowUp LoadInEditorFollowUp(bool codeControlActive, const QString& mark, const QString& checkedUser,
                                   const QString& me)
{
    if (!codeControlActive)
        return TLoadFollowUp::None;
    const QString m = mark.trimmed();
    if (m == QLatin1String("U"))
        return TLoadFollowUp::OfferCheckOut;
    if (heldByOther(m, checkedUser, me))
        return TLoadFollowUp::ReadOnly;
    return TLoadFollowUp::None;
}
