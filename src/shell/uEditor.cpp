/*
 * Edits the SQL editor settings: colours, font, row limit, delimiter and keyword case.
 * LoadControls puts a set of options into the controls, and inputs() reads them back as text for
 * ReadEditorOptions to check and convert. SaveOptions alone replaces the global EditorOptions
 * here. Ok then restyles the editors and closes, while Default saves at once and leaves the dialog
 * open.
 */
#include "uEditor.h"

#include "platform/ui/Prompts.h"
#include "shell/ColorCombo.h"
#include "common/FormKit.h"
#include "shell/uKorvalde.h"
#include "common/uRegistry.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QPointer<TFeditor> Feditor;

namespace {

QComboBox* numberCombo(const char* name, const QStringList& items)
{
    QComboBox* c = NamedCombo(name, true);
    c->addItems(items);
    // lineEdit() exists only on an editable combo, so the flag passed to NamedCombo matters. The
    // pattern admits digits of any length and also empty text, which leaves range and blank checks
    // to ReadEditorOptions. The combo owns the validator.
    c->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), c));
    return c;
}

} // namespace

TFeditor::TFeditor(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("Feditor"));
    setWindowTitle(QStringLiteral("Editor"));
    resize(524, 174);

    cbBackgroundColor = new TColorCombo("cbBackgroundColor");
    cbActiveLineColor = new TColorCombo("cbActiveLineColor");
    cbColorFontEditor = new TColorCombo("cbColorFontEditor");
    cbfFonte = new QFontComboBox;
    cbfFonte->setObjectName(QStringLiteral("cbfFonte"));
    cbSizeFont = numberCombo("cbSizeFont", QStringLiteral("8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72").split(QLatin1Char(' ')));
    cbLimitRowStatement = numberCombo("cbLimitRowStatement",
                                      QStringLiteral("100 250 500 1000 1500 2000 2500 5000 10000").split(QLatin1Char(' ')));
    cbLimitRowStatement->setCurrentText(QStringLiteral("500"));
    cbDelimiter = NamedCombo("cbDelimiter", true);
    cbDelimiter->setCurrentText(QStringLiteral("/"));
    // Not editable, so inputs() can return only one of the three texts added here.
    cbKeywordsCase = NamedCombo("cbKeywordsCase");
    cbKeywordsCase->addItems({QStringLiteral("Unchanged"), QStringLiteral("Uppercase"), QStringLiteral("Lowercase")});
    btnOk = NamedButton("btnOk", QStringLiteral("&OK"));
    btnOk->setDefault(true);
    btnDefault = NamedButton("btnDefault", QStringLiteral("&Default"));
    btnClose = NamedButton("btnClose", QStringLiteral("C&lose"));

    auto* colors = new QFormLayout;
    colors->addRow(QStringLiteral("Background color:"), cbBackgroundColor);
    colors->addRow(QStringLiteral("Active line color:"), cbActiveLineColor);
    colors->addRow(QStringLiteral("Limit rows statement:"), cbLimitRowStatement);
    colors->addRow(QStringLiteral("Delimiter:"), cbDelimiter);
    auto* font = new QGroupBox(QStringLiteral("Font"));
    auto* fontForm = new QFormLayout(font);
    fontForm->addRow(QStringLiteral("Color:"), cbColorFontEditor);
    fontForm->addRow(QStringLiteral("Font:"), cbfFonte);
    fontForm->addRow(QStringLiteral("Size:"), cbSizeFont);
    auto* format = new QGroupBox(QStringLiteral("Format Code"));
    auto* formatForm = new QFormLayout(format);
    formatForm->addRow(QStringLiteral("Keywords Case:"), cbKeywordsCase);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(colors);
    left->addWidget(format);
    top->addLayout(left);
    top->addWidget(font);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFeditor::Ok);
    connect(btnDefault, &QPushButton::clicked, this, &TFeditor::Default);
    // Closing this way discards edits, which live only in the controls until SaveOptions runs.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it writes to the controls created above; it also replaces the 500 and the
    // "/" set there with the options in use.
    LoadControls(EditorOptions);
}

TFeditor* TFeditor::Open()
{
    auto* dialog = new TFeditor(Fkorvalde);
    Feditor = dialog;
    CentreOnScreen(dialog);
    // show() does not block, so the caller gets the dialog while it is still on screen.
    dialog->show();
    return dialog;
}

void TFeditor::LoadControls(const TEditorOptions& o)
{
    // An empty colour leaves the combo as it is: its initial colour during construction, or
    // whatever it showed last on a later call.
    if (!o.BackgroundColor.isEmpty())
        cbBackgroundColor->setColorText(o.BackgroundColor);
    if (!o.ActiveLineColor.isEmpty())
        cbActiveLineColor->setColorText(o.ActiveLineColor);
    if (!o.FontColor.isEmpty())
        cbColorFontEditor->setColorText(o.FontColor);
    // Sets the text rather than picking a font, so a stored name that is not installed still
    // shows, and inputs() returns it unchanged.
    cbfFonte->setEditText(o.FontName);
    // The combo is editable, so a size outside its list, such as 13, is shown as well.
    cbSizeFont->setCurrentText(QString::number(o.FontSize));
    cbLimitRowStatement->setCurrentText(QString::number(o.LimitRowStatement));
    cbDelimiter->setCurrentText(o.Delimiter);
    // The match is exact and case-sensitive: "Uppercase" gives index 1, while "uppercase" gives -1
    // and falls back to 0, "Unchanged".
    const int keywordsCase = cbKeywordsCase->findText(o.KeywordsCase);
    cbKeywordsCase->setCurrentIndex(keywordsCase >= 0 ? keywordsCase : 0);
}

TEditorOptionInputs TFeditor::inputs() const
{
    TEditorOptionInputs in;
    in.backgroundColor = cbBackgroundColor->colorText();
    in.fontColor = cbColorFontEditor->colorText();
    in.activeLineColor = cbActiveLineColor->colorText();
    in.fontName = cbfFonte->currentText();
    in.fontSize = cbSizeFont->currentText();
    in.limitRowStatement = cbLimitRowStatement->currentText();
    in.delimiter = cbDelimiter->currentText();
    in.keywordsCase = cbKeywordsCase->currentText();
    return in;
}

bool TFeditor::SaveOptions()
{
    TEditorOptions options;
    QString error;
    // The result goes into a local first, so a rejected input leaves the options in use untouched.
    if (!ReadEditorOptions(inputs(), &options, &error)) {
        prompts().warning(error, this);
        return false;
    }
    // SaveEditorOptions takes no argument, so the global must hold the new values before the call.
    EditorOptions = options;
    SaveEditorOptions();
    return true;
}

void TFeditor::Ok()
{
    // After a rejected input the dialog stays open with the typed values, ready to be corrected.
    if (!SaveOptions())
        return;
    if (Fkorvalde)
        Fkorvalde->RestyleEditors();
    close();
}

void TFeditor::Default()
{
    // The face every SQL editor falls back on when no font is set.
    LoadControls(DefaultEditorOptions(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    // The defaults pass the same check as typed values and are stored without waiting for OK, so
    // closing the dialog afterwards does not bring the earlier options back.
    SaveOptions();
}

void TFeditor::FormClose()
{
    TFpadrao::FormClose();
    // Brings the main window to the front once the base class has done its own closing work.
    if (Fkorvalde)
        Fkorvalde->raise();
}
