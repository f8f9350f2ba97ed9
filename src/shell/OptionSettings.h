#pragma once

// The rules of the option dialogs apart from their widgets: which control edits which setting,
// the style letters a colour group writes, the editor options as their inputs give them, and the
// order of the browser pages.

#include "common/uParametros.h"

#include <QList>
#include <QString>
#include <QStringList>

// ---- Name prefixes -----------------------------------------------------------------------------

// One prefix input: its control, its caption (group or label) and its NamePrefixes member.
struct TPrefixBinding
{
    const char* control;
    const char* caption;
    QString TNamePrefixes::*member;
};
// The twelve groups of the name-prefix dialog, in their order on the form.
const QList<TPrefixBinding>& ObjectPrefixBindings();
// The seven after and seven before inputs of the trigger-prefix dialog.
const QList<TPrefixBinding>& TriggerPrefixBindings();

// ---- Editor colours ------------------------------------------------------------------------------

// One token kind of the colour dialog: group caption, control suffix and its three settings.
struct TColorKindBinding
{
    const char* caption;
    const char* suffix;
    QString TEditorColorSettings::*backColor;
    QString TEditorColorSettings::*foreColor;
    QString TEditorColorSettings::*style;
};
const QList<TColorKindBinding>& ColorKindBindings();

// The style letters of a style set, lower case, in the order b, i, u, s ("" for none): the text
// StyleFromLetters reads back.
QString StyleLetters(const TFontStyles& styles);

// Every colour "clNone" and every style a single blank: the colour dialog's Default.
TEditorColorSettings DefaultEditorColors();

// ---- Editor options ------------------------------------------------------------------------------

// The editor-options dialog's inputs as text.
struct TEditorOptionInputs
{
    QString backgroundColor;
    QString fontColor;
    QString activeLineColor;
    QString fontName;
    QString fontSize;
    QString limitRowStatement;
    QString delimiter;
    QString keywordsCase;
};

// The options the inputs give; false (and *error set, *options untouched) when the font size
// or the row limit is no decimal number.
bool ReadEditorOptions(const TEditorOptionInputs& inputs, TEditorOptions* options, QString* error);
// The Default button's options, with fontName for the font.
TEditorOptions DefaultEditorOptions(const QString& fontName);

// ---- Order of the browser pages ------------------------------------------------------------------

// One kind of the tab-order list: its ObjectTabOrder member and caption.
struct TTabKind
{
    const char* member;
    const char* caption;
    int TObjectTabOrder::*position;
};
// The 17 kinds in their fixed order.
const QList<TTabKind>& TabKinds();

// The kinds (indexes into TabKinds) in the order the list shows them: by stored position, kinds
// of equal position in kind order. Positions that are not 0 to 16 once each still give every
// kind once.
QList<int> TabKindsInOrder(const TObjectTabOrder& order);
// The positions the list gives: each caption's kind takes its place in the list (0-based); kinds
// whose caption is not in the list keep their position.
TObjectTabOrder TabOrderFromCaptions(const QStringList& captions, const TObjectTabOrder& current);
