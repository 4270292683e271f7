#pragma once
// A preload queue that keeps what is handed to it (one reference each) until
// the test runs the steps itself; installed while it lives.
#include <vector>
#include "Runtime/Scene/PreloadManagerHooks.h"

namespace scenetest
{
class HoldingPreloadQueue final : public PreloadManagerHooks
{
public:
    HoldingPreloadQueue() : m_Previous(&GetPreloadManagerHooks()) { SetPreloadManagerHooks(this); }
    ~HoldingPreloadQueue() { SetPreloadManagerHooks(m_Previous); }
    HoldingPreloadQueue(const HoldingPreloadQueue&) = delete;
    HoldingPreloadQueue& operator=(const HoldingPreloadQueue&) = delete;

    void AddToQueue(PreloadManagerOperation& operation) override
    {
        operation.Retain();
        queued.push_back(&operation);
    }
    std::vector<PreloadManagerOperation*> queued;

private:
    PreloadManagerHooks* m_Previous;
};
} // namespace scenetest
