#pragma once

// Base form of most dialogs of the workbench: fixed single border with system menu and
// minimize button, freed when it closes, Esc closes it while it is the active window.
// A derived dialog is modeless when its opener calls show(), modal with exec().

#include <QDialog>

class TFpadrao : public QDialog
{
    Q_OBJECT
public:
    explicit TFpadrao(QWidget* parent = nullptr);
    ~TFpadrao() override;

protected:
    // Runs once when the form closes, whichever way (close box, Esc, accept, reject).
    // Derived forms call the base first, then do their own clean-up.
    virtual void FormClose();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void runFormCloseOnce();
    bool m_closeHandled = false;
};
