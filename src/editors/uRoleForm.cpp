/*
 * Builds the Properties, Members, membership and DDL pages and ties their controls to the fields
 * of a TRoleModel, so that the base editor can read the window into a model and show a model in
 * it. The constructor makes the controls, then binds them, then connects the change signals.
 * LoadObject and PrepareNew both end by filling the list of other roles, which syncAvailable
 * narrows again after a move in either list pair. BuildScript checks the password and turns it
 * into a verifier before the statements are built.
 */
#include "uRoleForm.h"

#include "platform/pg/PgConnection.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QCheckBox* box(const char* name, const QString& caption)
{
    auto* b = new QCheckBox(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Stands in the date and time boxes when there is no expiry to show: the role is valid for ever or
// its stored moment is invalid.
const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0));

// canLogin is captured by value because the newModel function outlives this call. Roles belong to
// the whole server, so the target's name alone finds one and its schema is not used.
TEditorModelDef<TRoleModel> roleDef(bool canLogin)
{
    TEditorModelDef<TRoleModel> def;
    def.load = [](PgConnection& connection, const TEditorTarget& target) { return LoadRole(connection, target.name); };
    def.buildScript = BuildRoleScript;
    def.buildDDL = BuildRoleDDL;
    def.newModel = [canLogin](const TEditorTarget&) {
        TRoleModel m;
        m.canLogin = canLogin;
        return m;
    };
    return def;
}

} // namespace

TFroleForm::TFroleForm(TBrowserKind kind, const Labels& labels)
    : TFobjectEditorOf(kind, roleDef(labels.canLoginAtStart))
{
    pcProperties->setObjectName(QStringLiteral("pcRole"));

    auto* properties = new QWidget;
    properties->setObjectName(QStringLiteral("tsProperties"));
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(64);
    cbxCanLogin = box("cbxCanLogin", QStringLiteral("Can Login"));
    edtPassword = new QLineEdit;
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtConfirmPassword = new QLineEdit;
    edtConfirmPassword->setObjectName(QStringLiteral("edtConfirmPassword"));
    for (QLineEdit* e : {edtPassword, edtConfirmPassword}) {
        e->setMaxLength(64);
        e->setEchoMode(QLineEdit::Password);
    }
    cbxAlways = box("cbxAlways", QStringLiteral("Always"));
    dtpDateValid = new QDateEdit;
    dtpDateValid->setObjectName(QStringLiteral("dtpDateValid"));
    dtpDateValid->setCalendarPopup(true);
    dtpDateValid->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpTimeValid = new QTimeEdit;
    dtpTimeValid->setObjectName(QStringLiteral("dtpTimeValid"));
    dtpTimeValid->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edtConnectionLimit = new QLineEdit;
    edtConnectionLimit->setObjectName(QStringLiteral("edtConnectionLimit"));
    // Digits only; the loaded or initial -1 is shown as it is.
    edtConnectionLimit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-1|[0-9]*")), edtConnectionLimit));
    cbxInheritRigthParent = box("cbxInheritRigthParent", QStringLiteral("Inherits rigths from parent roles"));
    cbxSuperUser = box("cbxSuperUser", QStringLiteral("Superuser"));
    cbxCanCreateDatabase = box("cbxCanCreateDatabase", QStringLiteral("Can create database objects"));
    cbxCanCreateRole = box("cbxCanCreateRole", labels.createRoles);
    // The servers keep no such right any more: the box stays unticked and disabled.
    cbxCanModifyCatalog = box("cbxCanModifyCatalog", QStringLiteral("Can modify catalog directly"));
    cbxCanModifyCatalog->setEnabled(false);

    auto* validity = new QHBoxLayout;
    validity->addWidget(cbxAlways);
    validity->addWidget(dtpDateValid);
    validity->addWidget(dtpTimeValid);
    validity->addStretch(1);
    auto* privileges = new QGroupBox(QStringLiteral("Privileges"));
    auto* privilegesLayout = new QVBoxLayout(privileges);
    for (QCheckBox* b : {cbxInheritRigthParent, cbxSuperUser, cbxCanCreateDatabase, cbxCanCreateRole, cbxCanModifyCatalog})
        privilegesLayout->addWidget(b);
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QString(), cbxCanLogin);
    form->addRow(QStringLiteral("Password:"), edtPassword);
    form->addRow(labels.confirm, edtConfirmPassword);
    form->addRow(labels.validUntil, validity);
    form->addRow(labels.connectionLimit, edtConnectionLimit);
    form->addRow(privileges);
    AddPage(properties, QStringLiteral("Properties"));

    auto* membersPage = new QWidget;
    membersPage->setObjectName(QStringLiteral("tsMembers"));
    members = new TListPair({QStringLiteral("lbMemberAvailable"), QStringLiteral("lbMemberSelected"),
                             QStringLiteral("spAddMember"), QStringLiteral("spRemoveMember"),
                             QStringLiteral("spAddMemberAll"), QStringLiteral("spRemoveMemberAll"),
                             QStringLiteral("Select a member to add!"), QStringLiteral("Select a member to remove!")});
    cbxWithAdminOption = box("cbxWithAdminOption", labels.withAdmin);
    auto* membersLayout = new QVBoxLayout(membersPage);
    membersLayout->addWidget(members, 1);
    membersLayout->addWidget(cbxWithAdminOption);
    AddPage(membersPage, QStringLiteral("Members"));

    auto* membersOfPage = new QWidget;
    membersOfPage->setObjectName(QStringLiteral("tsMembersOf"));
    membersOf = new TListPair({QStringLiteral("lbMemberOfAvailable"), QStringLiteral("lbMemberOfSelected"),
                               QStringLiteral("spAddMemberOf"), QStringLiteral("spRemoveMemberOf"),
                               QStringLiteral("spAddMemberOfAll"), QStringLiteral("spRemoveMemberOfAll"),
                               QStringLiteral("Select a member to add!"), QStringLiteral("Select a member to remove!")});
    auto* membersOfLayout = new QVBoxLayout(membersOfPage);
    membersOfLayout->addWidget(membersOf, 1);
    AddPage(membersOfPage, labels.membersOf);
    // Sorting on both sides puts a name moved back and forth into its alphabetical place instead
    // of at the end.
    for (TListPair* pair : {members, membersOf}) {
        pair->available()->setSortingEnabled(true);
        pair->selected()->setSortingEnabled(true);
    }

    AddDDLPage();

    bind(edtName, &TRoleModel::name);
    bind(cbxCanLogin, &TRoleModel::canLogin);
    bind(edtPassword, &TRoleModel::password);
    bind(edtConfirmPassword, &TRoleModel::confirmPassword);
    bind(cbxAlways, &TRoleModel::always);
    // One model field comes from two controls: the binding hangs on the date box but reads and
    // writes the time box too. Showing a model with no expiry puts kNoDate in both, so a date from
    // an earlier model does not stay behind.
    bindCustom(
        dtpDateValid, [this](TRoleModel& m) { m.validUntil = QDateTime(dtpDateValid->date(), dtpTimeValid->time()); },
        [this](const TRoleModel& m) {
            const QDateTime when = m.always || !m.validUntil.isValid() ? kNoDate : m.validUntil;
            dtpDateValid->setDate(when.date());
            dtpTimeValid->setTime(when.time());
        });
    bind(edtConnectionLimit, &TRoleModel::connectionLimit);
    bind(cbxInheritRigthParent, &TRoleModel::inherit);
    bind(cbxSuperUser, &TRoleModel::superUser);
    bind(cbxCanCreateDatabase, &TRoleModel::createDb);
    bind(cbxCanCreateRole, &TRoleModel::createRole);
    bindCustom(
        members, [this](TRoleModel& m) { m.members = members->selectedNames(); },
        [this](const TRoleModel& m) { members->setSelected(m.members); });
    bind(cbxWithAdminOption, &TRoleModel::withAdminOption);
    bindCustom(
        membersOf, [this](TRoleModel& m) { m.memberOf = membersOf->selectedNames(); },
        [this](const TRoleModel& m) { membersOf->setSelected(m.memberOf); });

    // The two pairs draw on the same roles, so a move in one has to refresh the available side of
    // both.
    for (TListPair* pair : {members, membersOf})
        connect(pair, &TListPair::changed, this, [this] {
            syncAvailable();
            wp_modificou();
        });
    // clicked comes from the user, while toggled also follows setChecked when a model is shown.
    // Choosing new dates therefore hangs on clicked, so that loading a role does not replace its
    // expiry; enabling the boxes hangs on toggled, so that it follows both.
    connect(cbxAlways, &QCheckBox::clicked, this, [this] { cbxAlwaysClick(); });
    connect(cbxAlways, &QCheckBox::toggled, this, [this](bool always) {
        dtpDateValid->setEnabled(!always);
        dtpTimeValid->setEnabled(!always);
    });
    connect(dtpDateValid, &QDateEdit::dateChanged, this, [this] { wp_modificou(); });
    connect(dtpTimeValid, &QTimeEdit::timeChanged, this, [this] { wp_modificou(); });
    cbxAlways->setChecked(true);
    dtpDateValid->setEnabled(false);
    dtpTimeValid->setEnabled(false);
}

// Ticking the box shows the loaded expiry again, or kNoDate without one. Unticking it keeps the
// shown moment if it lies ahead; otherwise it proposes tomorrow at 00:00:00, as happens with the
// 1900 placeholder, so that the role does not start out expired.
void TFroleForm::cbxAlwaysClick()
{
    if (cbxAlways->isChecked()) {
        const QDateTime when = Loaded.validUntil.isValid() ? Loaded.validUntil : kNoDate;
        dtpDateValid->setDate(when.date());
        dtpTimeValid->setTime(when.time());
        return;
    }
    // A moment to start from that has not passed yet.
    if (QDateTime(dtpDateValid->date(), dtpTimeValid->time()) <= QDateTime::currentDateTime()) {
        dtpDateValid->setDate(QDate::currentDate().addDays(1));
        dtpTimeValid->setTime(QTime(0, 0));
    }
}

void TFroleForm::fillAvailable()
{
    // The loaded members and parent roles are added so that one taken out of a selected list can
    // be offered again, even if the query leaves it out. Loaded and LoadedName must be set before
    // this runs.
    m_otherRoles = LoadAvailableRoles(Connection(), LoadedName, Loaded.oid) + Loaded.members + Loaded.memberOf;
    syncAvailable();
}

// Offers both pairs the other roles that neither has selected. With ann, bob and dev, moving dev
// into the members leaves ann and bob available on both pages, so a role cannot be picked as
// member and parent at once, a circle the server refuses.
void TFroleForm::syncAvailable()
{
    QStringList free = m_otherRoles;
    for (const QString& n : members->selectedNames() + membersOf->selectedNames())
        free.removeAll(n);
    // A role can stand twice in m_otherRoles, once from the query and once from the loaded lists.
    free.removeDuplicates();
    members->setAvailable(free);
    membersOf->setAvailable(free);
}

void TFroleForm::LoadObject()
{
    TFobjectEditorOf::LoadObject();
    // The password is never read back: edit mode sets none.
    for (QLineEdit* e : {edtPassword, edtConfirmPassword}) {
        e->clear();
        e->setEnabled(false);
    }
    // The option can be set only while the role is being created.
    cbxWithAdminOption->setEnabled(false);
    fillAvailable();
}

// The base goes first because fillAvailable reads Loaded and LoadedName.
void TFroleForm::PrepareNew()
{
    TFobjectEditorOf::PrepareNew();
    fillAvailable();
    edtName->setFocus();
}

// Works on a fresh copy of the inputs and reports what stops it as a TCompileRefusal. In edit mode
// both password boxes were cleared, so they compare equal and no verifier is made; two empty boxes
// on a new role pass in the same way.
QStringList TFroleForm::BuildScript()
{
    TRoleModel m = Inputs();
    if (m.password != m.confirmPassword)
        throw TCompileRefusal(QStringLiteral("The confirmation password does not match!"));
    if (Mode == EditorModeNew && !m.password.isEmpty()) {
        try {
            // The name takes part because an md5 verifier is salted with it: it has to be the name
            // without stray blanks. A server or library error here becomes a refusal with its
            // text.
            m.passwordVerifier = Connection().encryptPassword(m.password, m.name.trimmed());
        } catch (const PgError& e) {
            throw TCompileRefusal(e.text());
        }
    }
    return BuildRoleScript(m, Loaded, Mode);
}
