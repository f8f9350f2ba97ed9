#pragma once

// What the user and the role editors share: they edit the same catalog object with the same
// controls and statements, and differ in their labels, kind and the "Can Login" of a new one.

#include "uObjectEditor.h"

#include "sql/uRoleEditor.h"

class QDateEdit;
class QTimeEdit;

class TFroleForm : public TFobjectEditorOf<TRoleModel>
{
public:
    struct Labels
    {
        QString confirm, validUntil, connectionLimit, createRoles, withAdmin, membersOf;
        bool canLoginAtStart = false;
    };
    TFroleForm(TBrowserKind kind, const Labels& labels);

    QLineEdit* edtName = nullptr;
    QCheckBox* cbxCanLogin = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtConfirmPassword = nullptr;
    QCheckBox* cbxAlways = nullptr;
    QDateEdit* dtpDateValid = nullptr;
    QTimeEdit* dtpTimeValid = nullptr;
    QLineEdit* edtConnectionLimit = nullptr;
    QCheckBox* cbxInheritRigthParent = nullptr;
    QCheckBox* cbxSuperUser = nullptr;
    QCheckBox* cbxCanCreateDatabase = nullptr;
    QCheckBox* cbxCanCreateRole = nullptr;
    QCheckBox* cbxCanModifyCatalog = nullptr;
    TListPair* members = nullptr;   // lbMemberAvailable, lbMemberSelected and their buttons
    QCheckBox* cbxWithAdminOption = nullptr;
    TListPair* membersOf = nullptr; // lbMemberOfAvailable, lbMemberOfSelected and their buttons

protected:
    void LoadObject() override;
    void PrepareNew() override;
    QStringList BuildScript() override;

private:
    void cbxAlwaysClick();
    void fillAvailable();
    void syncAvailable();
    QStringList m_otherRoles; // every role but this one
};
