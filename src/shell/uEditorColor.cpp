/*
 * Builds one group of controls per token kind and keeps no pointers to them: each control is found
 * again by an object name made of a prefix and the kind's suffix. LoadControls puts a set of
 * colours into the controls and ControlColors reads them back, both walking the same
 * ColorKindBindings() table, so a kind added there gets its group, its loading and its saving
 * together. Every change of a combo or toggle redraws the sample of its own group. The global
 * EditorColorSettings changes only through saveColors, which OK and Default both use.
 */
#include "uEditorColor.h"

#include "shell/ColorCombo.h"
#include "common/FormKit.h"
#include "shell/OptionSettings.h"
#include "shell/uKorvalde.h"
#include "common/uRegistry.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFeditorColor> FeditorColor;

namespace {

// The four toggles of a group: object-name prefix, caption and the style they stand for.
struct StyleToggle
{
    const char* prefix;
    const char* caption;
    bool TFontStyles::*style;
};
// Building, loading, reading and sampling all loop over this table. A prefix joined to a kind's
// suffix must give a name of its own, as "sbNegrito" and "Comment" give "sbNegritoComment",
// because findChild is the only way back to the button.
const StyleToggle kToggles[] = {
    {"sbNegrito", "B", &TFontStyles::bold},
    {"sbItalic", "I", &TFontStyles::italic},
    {"sbUnderline", "U", &TFontStyles::underline},
    {"sbStrike", "S", &TFontStyles::strikeOut},
};

QString named(const char* prefix, const QString& suffix)
{
    return QString::fromLatin1(prefix) + suffix;
}

} // namespace

TFeditorColor::TFeditorColor(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FeditorColor"));
    setWindowTitle(QStringLiteral("Color"));
    resize(705, 366);

    auto* grid = new QGridLayout;
    int place = 0;
    for (const TColorKindBinding& kind : ColorKindBindings()) {
        const QString suffix = QString::fromLatin1(kind.suffix);
        auto* group = new QGroupBox(QString::fromLatin1(kind.caption));
        auto* back = new TColorCombo(qPrintable(named("cbBackGround", suffix)));
        auto* fore = new TColorCombo(qPrintable(named("cbForeground", suffix)));
        auto* toggles = new QHBoxLayout;
        for (const StyleToggle& t : kToggles) {
            auto* b = new QToolButton;
            b->setObjectName(named(t.prefix, suffix));
            b->setText(QString::fromLatin1(t.caption));
            b->setCheckable(true);
            QFont f = b->font();
            // Exactly one style is set through the member pointer, so each caption is drawn in the
            // style its button switches: a bold B, an italic I.
            TFontStyles only;
            only.*t.style = true;
            only.applyTo(f);
            b->setFont(f);
            toggles->addWidget(b);
            // The suffix is captured by value because the loop's string is gone when the signal
            // arrives.
            connect(b, &QToolButton::toggled, this, [this, suffix] { refreshSample(suffix); });
        }
        auto* sample = new QLabel(QStringLiteral("Sample"));
        sample->setObjectName(named("lblSample", suffix));
        sample->setAutoFillBackground(true);
        sample->setAlignment(Qt::AlignCenter);
        sample->setMinimumHeight(22);
        toggles->addWidget(sample, 1);
        auto* form = new QFormLayout(group);
        form->addRow(QStringLiteral("Background:"), back);
        form->addRow(QStringLiteral("Foreground:"), fore);
        form->addRow(toggles);
        connect(back, &TColorCombo::colorChanged, this, [this, suffix] { refreshSample(suffix); });
        connect(fore, &TColorCombo::colorChanged, this, [this, suffix] { refreshSample(suffix); });
        // Four groups to a row: the sixth kind has place 5 and goes to row 1, column 1.
        grid->addWidget(group, place / 4, place % 4);
        ++place;
    }
    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton("btnCancel", QStringLiteral("&Cancel"));
    btnDefault = NamedButton("btnDefault", QStringLiteral("&Default"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    // Adding the grid to the dialog's own layout makes the groups children of the dialog. Until
    // then findChild cannot reach their controls.
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFeditorColor::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnDefault, &QPushButton::clicked, this, &TFeditorColor::Default);
    // Has to come last: LoadControls uses the controls it looks up without a null check.
    LoadControls(EditorColorSettings);
}

TFeditorColor* TFeditorColor::Open()
{
    auto* dialog = new TFeditorColor(Fkorvalde);
    FeditorColor = dialog;
    CentreOnScreen(dialog);
    dialog->show();
    return dialog;
}

TColorCombo* TFeditorColor::backgroundCombo(const QString& suffix) const
{
    return findChild<TColorCombo*>(named("cbBackGround", suffix));
}

TColorCombo* TFeditorColor::foregroundCombo(const QString& suffix) const
{
    return findChild<TColorCombo*>(named("cbForeground", suffix));
}

QToolButton* TFeditorColor::styleToggle(const QString& prefix, const QString& suffix) const
{
    return findChild<QToolButton*>(prefix + suffix);
}

QLabel* TFeditorColor::sample(const QString& suffix) const
{
    return findChild<QLabel*>(named("lblSample", suffix));
}

// The style letters are turned into four flags and back into letters by ControlColors, so the
// toggles are the only place where the styles are held while the dialog is open.
void TFeditorColor::LoadControls(const TEditorColorSettings& colors)
{
    for (const TColorKindBinding& kind : ColorKindBindings()) {
        const QString suffix = QString::fromLatin1(kind.suffix);
        if (!(colors.*kind.backColor).isEmpty())
            backgroundCombo(suffix)->setColorText(colors.*kind.backColor);
        if (!(colors.*kind.foreColor).isEmpty())
            foregroundCombo(suffix)->setColorText(colors.*kind.foreColor);
        // The toggles show what the editors make of the letters, nothing else.
        const TFontStyles styles = StyleFromLetters(colors.*kind.style);
        for (const StyleToggle& t : kToggles)
            styleToggle(QString::fromLatin1(t.prefix), suffix)->setChecked(styles.*t.style);
        // A control set to the value it already had may send no signal, as setChecked does not, so
        // the sample is redrawn here in any case.
        refreshSample(suffix);
    }
}

TEditorColorSettings TFeditorColor::ControlColors() const
{
    TEditorColorSettings colors;
    for (const TColorKindBinding& kind : ColorKindBindings()) {
        const QString suffix = QString::fromLatin1(kind.suffix);
        colors.*kind.backColor = backgroundCombo(suffix)->colorText();
        colors.*kind.foreColor = foregroundCombo(suffix)->colorText();
        TFontStyles styles;
        for (const StyleToggle& t : kToggles)
            styles.*t.style = styleToggle(QString::fromLatin1(t.prefix), suffix)->isChecked();
        colors.*kind.style = StyleLetters(styles);
    }
    return colors;
}

// Reads the controls, not the settings, so the sample shows choices that are not saved yet.
void TFeditorColor::refreshSample(const QString& suffix)
{
    QLabel* label = sample(suffix);
    TColorCombo* back = backgroundCombo(suffix);
    TColorCombo* fore = foregroundCombo(suffix);
    if (!label || !back || !fore)
        return;
    QPalette palette = label->palette();
    // An invalid colour falls back to the dialog's own palette. Starting from the label's palette
    // alone would keep the previous colour on the sample.
    const QPalette standard = QWidget::palette();
    palette.setColor(QPalette::Window, back->color().isValid() ? back->color() : standard.color(QPalette::Base));
    palette.setColor(QPalette::WindowText, fore->color().isValid() ? fore->color() : standard.color(QPalette::Text));
    label->setPalette(palette);
    QFont font = label->font();
    TFontStyles styles;
    for (const StyleToggle& t : kToggles)
        styles.*t.style = styleToggle(QString::fromLatin1(t.prefix), suffix)->isChecked();
    styles.applyTo(font);
    label->setFont(font);
}

void TFeditorColor::saveColors()
{
    EditorColorSettings = ControlColors();
    SaveEditorColors();
}

void TFeditorColor::Ok()
{
    saveColors();
    if (Fkorvalde)
        Fkorvalde->RestyleEditors();
    close();
}

// Stores the defaults at once, so a later Cancel does not bring the earlier colours back. The
// dialog stays open, and from here the editors are restyled only by Ok. A default colour that is
// empty leaves its combo alone, and the combo's present colour is what gets saved.
void TFeditorColor::Default()
{
    LoadControls(DefaultEditorColors());
    saveColors();
}

void TFeditorColor::FormClose()
{
    TFpadrao::FormClose();
    if (Fkorvalde)
        Fkorvalde->raise();
}
