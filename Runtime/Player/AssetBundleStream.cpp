// The asset bundle's side of web streams and downloads.
#include "Runtime/Player/AssetBundleStream.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/AssetBundle.h"

void RetainBundleStream(WebStream&) {}
void ReleaseBundleStream(WebStream&) {}
void SetBundleStreamOwner(WebStream&, int) {}

AssetBundle* GetAssetBundleFromWWW(WWW&)
{
    ErrorString("Asset bundles from downloads are not built yet.");
    return nullptr;
}

AssetBundle* LoadAssetBundleFromWebStream(WebStream*, const EngineString&, bool)
{
    ErrorString("Asset bundles from web streams are not built yet.");
    return nullptr;
}
