#pragma once

// "Several Playback": how many times the workspace plays its keyboard macro, or down to the end
// of the text. The choice is the workspace's and outlives the dialog: OK writes it, Cancel (and
// Esc, and the close box) leave it as it was and play nothing.

#include "common/uPadrao.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The workspace's playback choice (count 0 and "to the end" off until the first OK).
struct TPlaybackChoice
{
    int count = 0;
    bool toEnd = false;
};

// The number typed into the count box: 1 to 65535, else 0 (empty, too big, not a number).
int PlaybackCountOf(const QString& text);

class TFseveralPlayback : public TFpadrao
{
    Q_OBJECT
public:
    TFseveralPlayback(TPlaybackChoice& choice, QWidget* parent = nullptr);
    ~TFseveralPlayback() override;

    // Shows the dialog modally over choice; true when OK wrote a new choice.
    static bool Ask(TPlaybackChoice& choice, QWidget* workspace);

    QRadioButton* rbSpecifiedNumberTimes;
    QLineEdit* edtNumberTimes;
    QRadioButton* rbByTheEndFile;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Leaving the count box: a number out of range is refused and the box shows "1" again.
    // False when it was refused.
    bool edtNumberTimesExit();
    void btnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPlaybackChoice& m_choice;
};

extern QPointer<TFseveralPlayback> FseveralPlayback;
