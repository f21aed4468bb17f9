#pragma once
// Swap-interval control for vertical sync, for the frame.

// Sets the swap interval of the current GLX drawable to 1 (`on`: every swap
// waits for the vertical blank) or 0. Uses a swap-control extension only if the
// GLX extension string names it: calling one that is not offered raises an X
// error, which ends the process. Returns false, having done nothing, where
// there is no such control (or only one that cannot switch sync off).
bool ofSetSwapInterval(bool on);
