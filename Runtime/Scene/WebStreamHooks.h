#pragma once
// The player's call into the web streams (Runtime/Player/Web), installed by
// the program that runs them: each frame's step of the open streams. The
// default does nothing, the answer of a player without web streams.
// Installed at start-up on the main thread (hook interfaces, README.md).

class WebStreamHooks
{
public:
    virtual void UpdateWebStreams() {}

protected:
    WebStreamHooks() = default;
    ~WebStreamHooks() = default;
};

// Null puts the defaults back; the caller keeps the object alive.
void SetWebStreamHooks(WebStreamHooks* hooks);
WebStreamHooks& GetWebStreamHooks();
