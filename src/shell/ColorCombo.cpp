/*
 * Fills a combo box with colour swatches whose item data is the settings text, and keeps the
 * "Custom..." row last. Text set from outside is matched to a row by name and then by value, and a
 * new row is added when neither fits. A pick from the colour dialog is turned into settings text
 * and takes the same path. The last real row is remembered, so that a cancelled dialog can return
 * to it.
 */
#include "ColorCombo.h"

#include "common/uFuncoesEditor.h"

#include <QColorDialog>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QPixmap>

namespace {

// Settings name and caption, in the order the list shows them.
const char* const kNamed[][2] = {
    {"clBlack", "Black"},   {"clMaroon", "Maroon"},   {"clGreen", "Green"},
    {"clOlive", "Olive"},   {"clNavy", "Navy"},       {"clPurple", "Purple"},
    {"clTeal", "Teal"},     {"clGray", "Gray"},       {"clSilver", "Silver"},
    {"clRed", "Red"},       {"clLime", "Lime"},       {"clYellow", "Yellow"},
    {"clBlue", "Blue"},     {"clFuchsia", "Fuchsia"}, {"clAqua", "Aqua"},
    {"clWhite", "White"},   {"clMoneyGreen", "Money Green"}, {"clSkyBlue", "Sky Blue"},
    {"clCream", "Cream"},   {"clMedGray", "Medium Gray"},
};

// True on the "Custom..." row only; other rows lack it and read as false. The settings text itself
// is under Qt::UserRole.
constexpr int kCustomRole = Qt::UserRole + 1;

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    // An invalid colour leaves the box unfilled, and a diagonal line is drawn across it below.
    p.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawRect(0, 0, 15, 11);
    if (!color.isValid())
        p.drawLine(0, 11, 15, 0);
    return QIcon(pixmap);
}

} // namespace

QString ColorSettingHex(const QColor& color)
{
    // Red goes in the lowest byte: pure red gives "$000000FF" and pure blue "$00FF0000". Alpha is
    // dropped.
    const quint32 bgr = quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

TColorCombo::TColorCombo(const char* name, QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QString::fromLatin1(name));
    // The list draws its rows as a list does, not as menu items: the box widens its list to
    // the widest name, but not by the menu's tick column, which cut "Medium Gray" short.
    setItemDelegate(new QStyledItemDelegate(this));
    addColor(QStringLiteral("clNone"), QStringLiteral("None"));
    for (const auto& named : kNamed)
        addColor(QString::fromLatin1(named[0]), QString::fromLatin1(named[1]));
    addItem(QStringLiteral("Custom..."));
    setItemData(count() - 1, true, kCustomRole);
    setCurrentIndex(0);
    connect(this, &QComboBox::activated, this, &TColorCombo::onActivated);
    // Connected after the first row is selected, so that building the list emits nothing. Later
    // changes made in code do emit colorChanged, as the user's do.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!itemData(index, kCustomRole).toBool())
            m_lastIndex = index;
        emit colorChanged();
    });
}

int TColorCombo::addColor(const QString& settingText, const QString& caption)
{
    // Custom colours go before "Custom...", which stays last.
    const int at = count() > 0 && itemData(count() - 1, kCustomRole).toBool() ? count() - 1 : count();
    insertItem(at, swatch(ColorFromSettingText(settingText)), caption, settingText);
    return at;
}

QString TColorCombo::colorText() const
{
    return itemData(currentIndex()).toString();
}

QColor TColorCombo::color() const
{
    return ColorFromSettingText(colorText());
}

void TColorCombo::setColorText(const QString& text)
{
    const QColor wanted = ColorFromSettingText(text);
    if (!wanted.isValid()) {
        setCurrentIndex(0);
        return;
    }
    // Names are compared before values, so that a constant already listed is found under its own
    // name, whatever its case. Row 0 is "None", which was dealt with above.
    const QString name = text.trimmed();
    for (int i = 1; i < count(); ++i)
        if (itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    // Another constant (clWindow...) keeps its name, so that it follows the system's colours.
    if (name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) {
        // The caption drops the prefix: "clWindow" is shown as "Window".
        setCurrentIndex(addColor(name, name.mid(2)));
        return;
    }
    // A value equal to a listed colour selects that row instead of adding a twin: "$000000FF"
    // lands on "Red".
    for (int i = 1; i < count(); ++i)
        if (!itemData(i, kCustomRole).toBool() && ColorFromSettingText(itemData(i).toString()) == wanted) {
            setCurrentIndex(i);
            return;
        }
    // The text is rebuilt from the colour, so an added row holds the eight-digit form whatever
    // form the input had.
    const QString hex = ColorSettingHex(wanted);
    setCurrentIndex(addColor(hex, hex));
}

// The activated signal comes from the user's choice alone, so selecting a row in code does not
// open the dialog.
void TColorCombo::onActivated(int index)
{
    if (!itemData(index, kCustomRole).toBool())
        return;
    // The box already stands on "Custom..." at this point, so the starting colour comes from the
    // last real row.
    const QColor picked = QColorDialog::getColor(ColorFromSettingText(itemData(m_lastIndex).toString()), this);
    if (picked.isValid())
        setColorText(ColorSettingHex(picked));
    else
        setCurrentIndex(m_lastIndex);
}
