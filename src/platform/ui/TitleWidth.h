#pragma once

#include <QString>

// The width a top-level window needs for its whole title bar: the window manager shows the
// title with the program's name after it, beside its own icon and buttons, and cuts what does
// not fit ("Questi...orvalde" over a short question).
int TitleBarWidth(const QString& title);
