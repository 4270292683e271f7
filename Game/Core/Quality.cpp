#include "Game/Core/Quality.h"

#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

bool Quality::IsHighEndGeneration(int32_t generation)
{
    // iPad 1 (7), the first iPad 2 models (10) and the later ones (15), the iPhone 3GS (3), iPhone 4 (8) and
    // 4S (11), the iPod touch 1 to 4 (4, 5, 6, 9); 2 is listed though the shell never reports it.
    for (int32_t older : {7, 10, 15, 2, 3, 8, 11, 4, 5, 6, 9})
        if (generation == older)
            return false;
    return true;
}

bool Quality::IsHighEndDevice()
{
    return IsHighEndGeneration(VelmoEngine::iPhone::get_generation());
}

managed::Ref<managed::String> Quality::GetAssetSuffix()
{
    if (!IsHighEndDevice())
        return ""_s;
    if (!assetSuffix)
        assetSuffix = Str(kAssetSuffix);
    return assetSuffix;
}

} // namespace Game
