#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

// "Go to Line": hands the chosen line to the window activated next through GotoLineNumber and
// PendingCommand 8. Modeless; each opening creates a new dialog that frees itself on close.
class TFgoToLine : public QDialog
{
    Q_OBJECT
public:
    explicit TFgoToLine(QWidget* parent = nullptr);
    ~TFgoToLine() override;

    // Creates the dialog into FgoToLine with line in its box, all of it selected, and shows it.
    static TFgoToLine* Open(int line);

    QLineEdit* edtLine;
    QPushButton* btnOk;

    void btnOkClick();
    void edtLineExit();

signals:
    // OK handed a line over (after GotoLineNumber and PendingCommand were set).
    void lineChosen(int line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern QPointer<TFgoToLine> FgoToLine;
