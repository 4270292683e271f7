#pragma once
// dfMemberBinding keeps a member of a target component equal to a member of a source component (polled once per
// frame, optionally back the other way, optionally formatted as text); dfEventDrivenBinding copies only when named
// events of the two components fire, through two hidden event bindings of its own.

#include "GuiKit/Markup/Bindings/dfEventBinding.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfMemberBinding : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfMemberBinding, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldPublic, DataSource, DataTarget, ValueFormat)
    VELMO_FIELDS(managed::kFieldNotSerialized, sourceHandle, targetHandle)
    VELMO_FIELDS(managed::kFieldPublic, TwoWay)
    VELMO_FIELDS(managed::kFieldNotSerialized, isBound, useFormat)
    VELMO_METHODS(Bind, Unbind, MembersMatch, ToString)

public:
    virtual void OnEnable();
    virtual void Start();
    virtual void OnDisable();
    virtual void Update();

    // IDFBindable. Bind answers nothing; TryBind gives C++ callers whether the binding is bound afterwards.
    void Bind() override { TryBind(); }
    virtual bool TryBind();
    void Unbind() override;
    bool IsBound() const { return isBound; }
    // Both references set and valid, and of the same member type.
    virtual bool MembersMatch();
    virtual managed::Ref<managed::String> ToString();

    managed::Ref<dfMemberRef> DataSource;
    managed::Ref<dfMemberRef> DataTarget;
    managed::Ref<managed::String> ValueFormat;
    managed::Ref<dfMemberHandle> sourceHandle;
    managed::Ref<dfMemberHandle> targetHandle;
    bool TwoWay = false;
    bool isBound = false;
    bool useFormat = false;

protected:
    bool ReferencesValid();
    // Logs the invalid-references error and answers false when a reference is not valid.
    bool CheckReferences();
    // Makes both handles; false when either is missing.
    bool MakeHandles();
    // useFormat is set when a non-text source shows in a text target.
    void ChooseFormat();
    // The source's value as the target receives it: formatted when useFormat and ValueFormat say so.
    managed::Ref<managed::Object> FormattedSourceValue();
};

class dfEventDrivenBinding : public dfMemberBinding
{
    VELMO_SCRIPT("", dfEventDrivenBinding, dfMemberBinding)
    VELMO_FIELDS(managed::kFieldPublic, SourceEventName, TargetEventName)
    VELMO_FIELDS(managed::kFieldNotSerialized, sourceEventBinding, targetEventBinding)
    VELMO_METHODS(OnSourceValueChanged, OnTargetValueChanged)

public:
    // No polling: the event bindings copy.
    void Update() override {}

    bool TryBind() override;
    void Unbind() override;

    // The hidden event bindings' targets.
    void OnSourceValueChanged();
    void OnTargetValueChanged();

    managed::Ref<managed::String> SourceEventName;
    managed::Ref<managed::String> TargetEventName;
    managed::Ref<dfEventBinding> sourceEventBinding;
    managed::Ref<dfEventBinding> targetEventBinding;

private:
    // A hidden event binding on this game object from the component's event to one of this binding's handlers.
    managed::Ref<dfEventBinding> MakeEventBinding(const managed::Ref<VelmoEngine::Component>& component,
                                                  const managed::Ref<managed::String>& eventName,
                                                  std::string_view handlerName);
    // Unbinds, destroys and forgets the event bindings made so far.
    void DropEventBindings();
};

} // namespace GuiKit
