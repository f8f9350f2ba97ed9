#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

// "Rename Tab": the new caption of an SQL tab, handed over through NewTabCaption and
// PendingCommand 63. Modeless; frees itself on close.
class TFrenameTab : public QDialog
{
    Q_OBJECT
public:
    explicit TFrenameTab(QWidget* parent = nullptr);
    ~TFrenameTab() override;

    // Creates the dialog into FrenameTab, centred on the main window, with NewTabCaption in
    // its box, and shows it.
    static TFrenameTab* Open(QWidget* mainWindow = nullptr);

    QLineEdit* edtName;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

signals:
    // OK handed a caption over (after NewTabCaption and PendingCommand were set).
    void captionChosen(const QString& caption);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern QPointer<TFrenameTab> FrenameTab;
