#pragma once

// The domain editor's check dialog: adds a check to the domain, or renames or replaces one.

#include "common/uRefreshEditors.h"

#include "common/uPadrao.h"
#include "sql/uDomainEditor.h"

#include <QPointer>

class PgConnection;
class QLineEdit;
class QPushButton;
class QsciScintilla;
class SqlHighlighter;

class TFcheckDomain : public TFpadrao, public TRefreshableWindow
{
    Q_OBJECT
public:
    explicit TFcheckDomain(QWidget* parent = nullptr);
    ~TFcheckDomain() override;

    QLineEdit* edtCheck = nullptr;
    QsciScintilla* smCondition = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnClose = nullptr;
    SqlHighlighter* sSqlSyn = nullptr;

    int Mode = 0;
    QStringList Statements;
    TDomainCheckModel Loaded;

    // parentEditor: the domain editor behind the dialog, whose after-commit step the dialog's
    // commits reach. False when the check is gone (the dialog has said so and closes).
    bool Init(const QString& schema, const QString& domain, const QString& check, int mode, PgConnection& connection,
              TRefreshableWindow* parentEditor);
    TDomainCheckModel Inputs() const;
    // True when the statements were committed.
    bool btnCompileClick();

    // TRefreshableWindow
    QWidget* Window() override { return this; }
    QString WindowClass() const override { return QStringLiteral("TFcheckDomain"); }
    const PgConnection* WindowConnection() const override { return m_connection; }
    TRefreshableWindow* ParentWindow() const override;
    void RefreshStep(const QString& step) override;

protected:
    void FormClose() override;

private:
    PgConnection* m_connection = nullptr;
    TRefreshableWindow* m_parent = nullptr;
    bool m_applying = false;
    bool m_closeAfterApply = false;
};

// The dialog opened last; cleared when it closes.
extern QPointer<TFcheckDomain> FcheckDomain;
