#pragma once
// The player's call into the screenshot writer, installed by the module that
// writes screenshots: shutdown waits for the file being written. The default
// does nothing, the answer of a player without screenshots. Installed at
// start-up on the main thread (hook interfaces, README.md).

class ScreenshotHooks
{
public:
    virtual void WaitForScreenshotWriter() {}

protected:
    ScreenshotHooks() = default;
    ~ScreenshotHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetScreenshotHooks(ScreenshotHooks* hooks);
ScreenshotHooks& GetScreenshotHooks();
