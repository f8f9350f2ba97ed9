/*
 * Makes named dialog controls, places windows and passes Esc from a control on to its form. The
 * makers return controls without a parent, so the caller must put them in a layout or give them
 * one. Both centring functions share openingRect and should run once the window's content is in
 * place, because they measure it.
 */
#include "FormKit.h"

#include "common/OpenConnectionList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

QPushButton* NamedButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    // In a QDialog a push button is auto-default, so Enter could press it.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* NamedEdit(const char* name, int maxLength, const QString& text)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit* NamedNumberEdit(const char* name, int maxLength, const QString& text)
{
    QLineEdit* e = NamedEdit(name, maxLength, text);
    e->setAlignment(Qt::AlignRight);
    // The pattern must accept an empty text: QLineEdit withholds editingFinished while its input
    // is unacceptable, and the "0" below would never be filled in.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    });
    return e;
}

QCheckBox* NamedCheckBox(const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QComboBox* NamedCombo(const char* name, bool editable)
{
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    // Otherwise Enter would add the typed text to the list.
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

namespace {

// The frame a window will open in: its layout may need more room than the size it was given,
// and it grows to that when shown; centred by the smaller size it would open off centre.
QRect openingRect(const QWidget* window)
{
    // With a size of 400x300 and a minimum hint of 500x200 this gives 500x300 at the origin, whose
    // centre (249,149) is the offset from the window's corner to its middle.
    return QRect(QPoint(), window->size().expandedTo(window->minimumSizeHint()));
}

} // namespace

void CentreOnMainWindow(QWidget* window)
{
    // The main window is the one open-connection host; dialogs below it do not know its class.
    const QWidget* main = dynamic_cast<QWidget*>(OpenConnectionHost());
    if (!main || !main->isVisible()) {
        CentreOnScreen(window);
        return;
    }
    const QRect frame = main->frameGeometry();
    window->move(frame.center() - openingRect(window).center());
}

void CentreOnScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - openingRect(window).center());
}

namespace {

// The filter is a child of the control it watches and dies with it. The form may go first; m_form
// is then null and the control gets its keys as usual.
class EscapeToForm : public QObject
{
public:
    EscapeToForm(QWidget* control, QWidget* form) : QObject(control), m_form(form)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(m_form, &escape);
        // The key stops here, so the control does not act on the same Esc.
        return true;
    }

private:
    QPointer<QWidget> m_form;
};

} // namespace

void LetEscapeReach(QWidget* control, QWidget* form)
{
    new EscapeToForm(control, form);
}
