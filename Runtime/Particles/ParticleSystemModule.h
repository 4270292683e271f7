#pragma once
// The base of the sixteen particle modules: the enable switch. The modules add
// no virtual operations; the core calls their updates directly in a fixed order.
//
// How modules transfer: each module declares
//     template<class TransferFunction> void Transfer(TransferFunction& transfer);
// defined in its header below the class (so every backend, the content
// builder's too, can run it), starting with ParticleSystemModule::Transfer,
// and a static GetTypeString() giving its class name, which names its node in
// the system's stream. The system runs each module's CheckConsistency after it.
#include "Runtime/Core/Misc/BaseTypes.h"

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabled = false) : enabled(enabled) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    // "enabled", then alignment to 4.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};
