// The managed test scripts of TwinsTestSupport.h and its helpers.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace twinstest
{
void TwinsReceiver::Explode()
{
    // The entry goes in before the throw, so Calls() shows that the method ran even though it
    // never returns normally.
    Calls().push_back("explode");
    managed::Throw(managed::New<managed::InvalidOperationException>("kaboom"));
}

namespace
{
monotest::ScriptImageRegistration s_TwinsScripts(kImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<TwinsReceiver, TwinsDerivedReceiver, TwinsOther, TwinsNamedTransform, TwinsData>(image);
    // TwinsState has no VELMO_SCRIPT of its own, so its name and parent are given here by hand.
    managed::ClassBuilder<TwinsState>(image, "", "TwinsState").Parent<VelmoEngine::TrackedReference>();
});
} // namespace

managed::Class* ScriptClass(const char* name)
{
    // The empty namespace is tried first, so "TwinsData" is found here, while the "Transform" of
    // TwinsNamedTransform is found by the second lookup.
    if (managed::Class* klass = monotest::FindScriptClass(name, "", kImage))
        return klass;
    return monotest::FindScriptClass(name, "TwinsTest", kImage);
}

void TwinsTest::DeleteScriptAssets()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    managed::Image* image = managed::Image::Find(kImage);
    if (manager == nullptr || image == nullptr)
        return;
    // A lookup may come back null, since not every suite adds every one of these scripts; such a
    // name is passed over.
    for (const char* name : {"TwinsReceiver", "TwinsDerivedReceiver", "TwinsOther", "TwinsData", "AssetHolder"})
        if (MonoScript* script = manager->FindScriptForClass(ToScriptingClass(ScriptClass(name))))
            DeleteObject(script);
}

MonoBehaviour* TwinsTest::AddScript(GameObject& gameObject, const char* className, int32_t label)
{
    managed::Class* klass = ScriptClass(className);
    managed::Ref<managed::Object> twin = VelmoEngine::EngineCall::GameObject_Internal_AddComponentWithType(
        GetOrCreateScriptingObject(&gameObject), TypeOf(klass));
    // The label applies to TwinsReceiver and classes derived from it; for other scripts, or a null
    // twin, the cast fails and the label is ignored.
    if (auto* receiver = dynamic_cast<TwinsReceiver*>(twin.Get()))
        receiver->m_Label = label;
    Object* native = GetCachedPtrFromScriptingObject(twin.Get());
    return native != nullptr ? static_cast<MonoBehaviour*>(native) : nullptr;
}
} // namespace twinstest
