#pragma once

// The size an editor window opens at, from what its pages show (a grid of a dozen columns, a
// routine's body). A size the user gave a window of the same kind earlier in the run is kept
// for the next one instead; both stay within the screen.

class QWidget;

inline constexpr const char* EditorOpeningSizeProperty = "korvaldeOpeningSize";

// Called from the window's constructor.
void SetEditorOpeningSize(QWidget* editor, int width, int height);
