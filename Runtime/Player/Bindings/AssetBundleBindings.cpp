// "VelmoEngine.AssetBundle::..." bindings: the main asset and the unload of a
// bundle. AssetBundleCreateRequest's rows stay unbound: nothing makes such a
// request. Main thread.
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Player/AssetBundle.h"
#include "ScriptApi/Core/ApplicationCalls.h"

using managed::Ref;

namespace
{
Ref<managed::Object> AssetBundle_get_mainAsset(managed::Object* self)
{
    return TwinResult(ScriptingObjectToObjectChecked<AssetBundle>(self).GetMainAsset());
}

void AssetBundle_Unload(managed::Object* self, bool unloadAllLoadedObjects)
{
    ScriptingObjectToObjectChecked<AssetBundle>(self).Unload(unloadAllLoadedObjects);
}
} // namespace

void RegisterAssetBundleBindings()
{
    VELMO_BIND(AssetBundle, get_mainAsset, &AssetBundle_get_mainAsset);
    VELMO_BIND(AssetBundle, Unload, &AssetBundle_Unload);
}
