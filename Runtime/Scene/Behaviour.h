#pragma once
// Behaviour (class 8, abstract): the component that can be switched on and
// off. It sits in its manager lists exactly while it is enabled and its game
// object is active in the hierarchy; each concrete subclass decides in
// AddToManager / RemoveFromManager which lists (or lists of its own
// subsystem) it joins. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class Behaviour : public Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Component, kBehaviourClassID)
public:
    // Enabled, not in any list.
    Behaviour(MemLabelId label, int mode);
    ~Behaviour() override;

    // Component::PostLoad, then joins or leaves the lists by the game
    // object's active state (load, creation from code and activation).
    void PostLoad(int mode) override;
    // The game object left the active state: leaves the lists; the enable
    // switch is kept.
    void Deactivate(int deactivationMode) override;

    // Called by the manager lists the behaviour has joined. Nothing here.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the switch and joins or leaves the lists; the same value again
    // does nothing. A missing or inactive game object only stores the switch.
    virtual void SetEnabled(bool value) final;
    // Join / leave the lists. Called with IsAddedToManager already updated.
    // Nothing here: a subclass that joins lists overrides both.
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_AddedToManager != 0; }

    // Brings the lists in line with (enabled && active): calls AddToManager
    // or RemoveFromManager when the membership changes.
    void UpdateEnabledState(bool active);

    // Creates / deletes the four update managers (BehaviourManager.h).
    static void InitializeClass();
    static void CleanupClass();

    // "m_Enabled" (UInt8), then an align to 4.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    UInt8 m_Enabled = 1;
    UInt8 m_AddedToManager = 0;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
    // Membership compares the two flags as bytes, so a corrupt value must not stay.
    if constexpr (TransferFunction::IsReading())
        m_Enabled = m_Enabled != 0 ? 1 : 0;
}
