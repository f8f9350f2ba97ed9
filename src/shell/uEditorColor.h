#pragma once

// The editor-colour dialog: background, foreground and font style of each token kind of the
// SQL editors. A group's toggles show the styles its setting gives the editors, and OK writes
// them back in the form the editors read.

#include "common/uPadrao.h"
#include "common/uParametros.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;
class TColorCombo;

class TFeditorColor : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFeditorColor(QWidget* parent = nullptr);

    static TFeditorColor* Open();

    QPushButton *btnOk, *btnCancel, *btnDefault;

    // Controls of one group, by the group's suffix ("Comment", "CommentAd"...).
    TColorCombo* backgroundCombo(const QString& suffix) const;
    TColorCombo* foregroundCombo(const QString& suffix) const;
    QToolButton* styleToggle(const QString& prefix, const QString& suffix) const; // "sbNegrito"...
    QLabel* sample(const QString& suffix) const;

    // Controls from the colours (empty colours leave their combos as they are).
    void LoadControls(const TEditorColorSettings& colors);
    // The colours the controls give.
    TEditorColorSettings ControlColors() const;
    void Ok();
    void Default();

protected:
    void FormClose() override;

private:
    void refreshSample(const QString& suffix);
    void saveColors();
};

extern QPointer<TFeditorColor> FeditorColor;
