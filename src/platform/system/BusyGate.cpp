#include "BusyGate.h"

namespace {

// Waits run on the GUI thread only, so a plain count is enough.
int g_holds = 0;

} // namespace

bool BusyGate::busy() { return g_holds > 0; }

BusyGate::Hold::Hold() { ++g_holds; }

BusyGate::Hold::~Hold() { --g_holds; }
