#pragma once

#include <functional>

// Processes events until condition() holds or timeoutMs passes; returns condition().
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
