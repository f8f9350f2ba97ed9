#pragma once

// The editor-options dialog: colours, font, row limit, delimiter and keyword case of the SQL
// editors. OK changes nothing unless every input is valid.

#include "shell/OptionSettings.h"
#include "common/uPadrao.h"

#include <QPointer>

class QComboBox;
class QFontComboBox;
class QPushButton;
class TColorCombo;

class TFeditor : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFeditor(QWidget* parent = nullptr);

    static TFeditor* Open();

    TColorCombo *cbBackgroundColor, *cbActiveLineColor, *cbColorFontEditor;
    QFontComboBox* cbfFonte;
    QComboBox *cbSizeFont, *cbLimitRowStatement, *cbDelimiter, *cbKeywordsCase;
    QPushButton *btnOk, *btnDefault, *btnClose;

    void LoadControls(const TEditorOptions& options);
    TEditorOptionInputs inputs() const;
    // Stores the inputs in the settings; false (with a warning, nothing changed) when one is
    // not valid.
    bool SaveOptions();
    void Ok();
    void Default();

protected:
    void FormClose() override;
};

extern QPointer<TFeditor> Feditor;
