#pragma once

// Small makers of the named controls the dialogs of every floor are built from: each control gets
// its component name as object name, so that code and tests find it by that name.

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

QPushButton* NamedButton(const char* name, const QString& caption);
// maxLength 0: no limit of our own.
QLineEdit* NamedEdit(const char* name, int maxLength = 0, const QString& text = {});
// An edit that takes digits only, right-aligned; emptied, it reads "0" once the focus leaves.
QLineEdit* NamedNumberEdit(const char* name, int maxLength, const QString& text);
QCheckBox* NamedCheckBox(const char* name, const QString& caption);
QComboBox* NamedCombo(const char* name, bool editable = false);
// Some controls take Esc for themselves (an SQL memo; a drop-down list, whose type-ahead takes
// it as a letter), so a window whose such control has the focus would never see it: with this,
// Esc pressed in control reaches form's own key handling (which closes the form).
void LetEscapeReach(QWidget* control, QWidget* form);
// Centres window on the main window (on the screen when there is none).
void CentreOnMainWindow(QWidget* window);
// Centres window on the screen.
void CentreOnScreen(QWidget* window);
