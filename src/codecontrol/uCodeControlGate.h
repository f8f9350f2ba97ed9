#pragma once

// The code-control gate: what the state of an object under code control allows before it is
// edited, renamed, dropped, enabled or disabled from the workspace. Plain decision; the
// workspace asks the questions and shows the messages it gives.

#include <QString>

enum class TGateVariant {
    EditorOpening, // editing a function, trigger function, trigger or view (edit mode)
    Rename,        // renaming one of them while code control is on
    Action,        // dropping one, enabling or disabling a trigger
};

struct TGateDecision
{
    enum Outcome {
        Proceed,  // go on as usual
        Ask,      // "The object is not checked, you want to check?": Yes checks it out first
        ReadOnly, // the editor opens read-only (EditorOpening)
        Stop,     // nothing happens (Rename), or the object is skipped (Action)
    };
    Outcome outcome = Proceed;
    QString message; // an "Information" to show first; empty: none
};

// mark: the object's state_sc ('U' free, 'C' checked out, 'N' not under control); checkedUser
// its holder; me the user code control records (CheckOutUser).
TGateDecision CodeControlGate(TGateVariant variant, const QString& mark, const QString& checkedUser, const QString& me);

// What a Yes to the question leads to, once the check-out was offered and the object's state
// read again: only an object now checked out by me goes on.
TGateDecision CodeControlGateAfterCheckOut(TGateVariant variant, const QString& mark, const QString& checkedUser,
                                           const QString& me);

extern const QString GateQuestion;

// Check Out, Check In, Undo Check Out and Show History for the mark of the current object.
// known is false for a mark that leaves the items as they were.
struct TCodeControlMenuState
{
    bool known = false;
    bool checkOut = false;
    bool checkIn = false;
    bool undoCheckOut = false;
    bool showHistory = false;
};
TCodeControlMenuState CodeControlMenuState(const QString& mark, const QString& checkedUser, const QString& me);

// What Load in Editor does after its tab is made, for the loaded object's mark.
enum class TLoadFollowUp {
    None,
    OfferCheckOut, // a free object: the check-out of the selected rows
    ReadOnly,      // held by another user: a message, and the tab is read-only
};
TLoadFollowUp LoadInEditorFollowUp(bool codeControlActive, const QString& mark, const QString& checkedUser,
                                   const QString& me);
extern const QString LoadedElsewhereMessage;
