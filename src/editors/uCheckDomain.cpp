/*
 * Edits one check of a domain, or creates a new one, and hands the resulting statements to the
 * Changing Metadata dialog. Init must come first: it stores the connection and the mode, and fills
 * Loaded, the state that a compile compares the controls with. A commit comes back as a refresh
 * step while that dialog is still open, so closing this window is put off until the dialog has
 * returned.
 */
#include "uCheckDomain.h"

#include "uChangingMetadata.h"

#include "platform/pg/PgConnection.h"
#include "platform/ui/Prompts.h"
#include "common/uFuncoesEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TFcheckDomain> FcheckDomain;

TFcheckDomain::TFcheckDomain(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FcheckDomain"));
    setWindowTitle(QStringLiteral("New Check of the Domain"));
    edtCheck = new QLineEdit(this);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    edtCheck->setMaxLength(32);
    smCondition = new QsciScintilla(this);
    smCondition->setObjectName(QStringLiteral("smCondition"));
    sSqlSyn = new SqlHighlighter(this);
    sSqlSyn->setObjectName(QStringLiteral("sSqlSyn"));
    btnCompile = new QPushButton(QStringLiteral("&Compile"), this);
    btnCompile->setObjectName(QStringLiteral("btnCompile"));
    btnCompile->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("C&lose"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnCompile, &QPushButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* group = new QGroupBox(QStringLiteral("Condition"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(smCondition);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Check:"), edtCheck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCompile);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
}

TFcheckDomain::~TFcheckDomain() = default;

// Mode 1 loads the named check; any other mode starts a new one and ignores check. On false the
// user has been warned and the window has already been told to close, so the caller should not go
// on to show it.
bool TFcheckDomain::Init(const QString& schema, const QString& domain, const QString& check, int mode,
                         PgConnection& connection, TRefreshableWindow* parentEditor)
{
    m_connection = &connection;
    m_parent = parentEditor;
    Mode = mode;
    Loaded = {};
    Loaded.schema = schema;
    Loaded.domain = domain;
    ApplyEditorSettings(smCondition, sSqlSyn, false);
    try {
        if (mode == 1) {
            setWindowTitle(QStringLiteral("Edit Check - ") + schema + QLatin1Char('.') + domain + QLatin1Char('.') + check);
            Loaded.check = LoadDomainCheck(connection, schema, domain, check);
            edtCheck->setText(Loaded.check.name);
            smCondition->setText(Loaded.check.condition);
        } else {
            // The proposed name goes into the box only: Loaded.check stays empty, as there is no
            // stored check to compare with.
            edtCheck->setText(DefaultDomainCheckName(connection, schema, domain));
        }
    } catch (const TObjectNotFound&) {
        prompts().warning(TObjectNotFound::message(), this);
        close();
        return false;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        close();
        return false;
    }
    return true;
}

TDomainCheckModel TFcheckDomain::Inputs() const
{
    // Starting from a copy of Loaded carries over the schema, the domain and whatever else the
    // controls do not show.
    TDomainCheckModel m = Loaded;
    m.check.name = edtCheck->text();
    m.check.condition = smCondition->text();
    return m;
}

bool TFcheckDomain::btnCompileClick()
{
    if (edtCheck->text().trimmed().isEmpty()) {
        prompts().warning(QStringLiteral("Enter the check name!"), this);
        return false;
    }
    Statements = BuildDomainCheckScript(Inputs(), Loaded, Mode);
    if (Statements.isEmpty()) {
        prompts().warning(QStringLiteral("The object has not changed!"), this);
        return false;
    }
    if (!m_connection)
        return false;
    m_applying = true;
    // The dialog runs its own event loop, in which this window may be destroyed. The guarded
    // pointer tells, and in that case no member may be touched after the call.
    const QPointer<TFcheckDomain> self = this;
    // Statements is a member, so the list the dialog points to outlives this call's locals. This
    // window is passed twice, as the dialog's owner and as the opener that the refresh reaches.
    const bool committed = ShowChangingMetadata(this, this, *m_connection, Statements, 20);
    if (!self)
        return committed;
    m_applying = false;
    if (m_closeAfterApply)
        close();
    return committed;
}

TRefreshableWindow* TFcheckDomain::ParentWindow() const
{
    // m_parent is a plain pointer and the parent editor may have closed meanwhile, so it is handed
    // out only while it is still found among the open windows.
    return IsRefreshableWindowOpen(m_parent) ? m_parent : nullptr;
}

void TFcheckDomain::RefreshStep(const QString& step)
{
    // Only "Close" matters here; other steps leave the window as it is.
    if (step != QLatin1String("Close"))
        return;
    // The apply dialog that reports the commit is this window's own: it closes first.
    if (m_applying)
        m_closeAfterApply = true;
    else
        close();
}

void TFcheckDomain::FormClose()
{
    TFpadrao::FormClose();
    // A newer window may have taken the global over; its entry is then left alone.
    if (FcheckDomain == this)
        FcheckDomain = nullptr;
}
