#pragma once
// A device-state reset for the application shell, around rendering it does
// not own: the device forgets its cached state, but the view, world and
// projection matrices it held before are set back. Main thread, with a device.
void ResetGfxStateKeepingMatrices();
