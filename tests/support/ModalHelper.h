#pragma once

#include "WaitUntil.h"

#include <functional>

class QWidget;

// Acts on the next modal window as soon as it is shown: call before the code that opens it.
// The action runs from a zero timer inside the modal window's own event loop; it should close
// the window (accept, reject, click a button). Fails the test when no modal window appears
// within timeoutMs of event processing.
void whenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 10000);
