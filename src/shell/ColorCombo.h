#pragma once

// A colour list as the option dialogs use it: "None" (the editor's own colour), the standard
// colours and "Custom...". It reads and writes colours as the settings hold them: a colour
// constant name ("clNone", "clRed") or "$00BBGGRR" for any other colour.

#include <QColor>
#include <QComboBox>

class TColorCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorCombo(const char* name, QWidget* parent = nullptr);

    // The chosen colour as settings text.
    QString colorText() const;
    // Selects the colour the text reads as; text that reads as no colour selects "None".
    void setColorText(const QString& text);
    // The chosen colour; invalid for "None".
    QColor color() const;

signals:
    void colorChanged();

private:
    void onActivated(int index);
    int addColor(const QString& settingText, const QString& caption);
    int m_lastIndex = 0;
};

// "$00BBGGRR": a colour that has no constant name, as the settings hold it.
QString ColorSettingHex(const QColor& color);
