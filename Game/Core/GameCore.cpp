#include "Game/Core/GameCore.h"

#include "Game/Core/BuildInfo.h"
#include "Game/Core/ColliderToggle.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Core/DebugPanel.h"
#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/FSM.h"
#include "Game/Core/Language.h"
#include "Game/Core/LanguageCode.h"
#include "Game/Core/LanguageTestPanel.h"
#include "Game/Core/LocalizationSettings.h"
#include "Game/Core/LocalizedComponents.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/Pool.h"
#include "Game/Core/PrefabPool.h"
#include "Game/Core/Quality.h"
#include "Game/Core/RandomIndexBag.h"
#include "Game/Core/Singleton.h"
#include "Game/Core/SoundEventPlayer.h"
#include "Game/Core/SoundManager.h"
#include "Game/Core/VectorUtil.h"

#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

using namespace VelmoEngine::prelude;

void DeclareGameCore(managed::Image& image)
{
    managed::DeclareScriptClasses<CountdownTimer>(image);

    // The state machine's plain classes before the behaviour whose fields hold them.
    managed::ClassBuilder<FSMTransition>(image, kGameCoreNamespace, "FSMTransition", managed::kClassSealed).Members();
    managed::ClassBuilder<FSMState>(image, kGameCoreNamespace, "FSMState", managed::kClassSealed).Members();
    managed::DeclareScriptClasses<FSM>(image);

    // The class-wide initialisation of each static class: its suffix, record or table.
    Quality::assetSuffix = Str(Quality::kAssetSuffix);
    managed::ClassBuilder<Quality>(image, kGameCoreNamespace, "Quality", managed::kClassSealed).Members();

    managed::ClassBuilder<MathUtil>(image, kGameCoreNamespace, "MathUtil", managed::kClassSealed).Members();
    managed::ClassBuilder<VectorUtil>(image, kGameCoreNamespace, "VectorUtil", managed::kClassSealed).Members();
    managed::ClassBuilder<ColliderToggle>(image, kGameCoreNamespace, "ColliderToggle", managed::kClassSealed).Members();
    managed::ClassBuilder<Pool>(image, kGameCoreNamespace, "Pool", managed::kClassSealed).Members();
    managed::ClassBuilder<RandomIndexBag>(image, kGameCoreNamespace, "RandomIndexBag", managed::kClassSealed)
        .Members();

    // The scene effects before the pool and the panels, which set their fields.
    DeclareEffectBehaviours(image);
    DeclarePrefabPool(image);
    DeclareDebugPanels(image);

    // The names every Singleton<T> refuses to make; Singleton<T> itself is declared with its first manager.
    SingletonSupport::GetNoAutoCreateList();
    managed::ClassBuilder<SingletonSupport>(image, kGameCoreNamespace, "SingletonSupport", managed::kClassSealed)
        .Members();

    managed::DeclareScriptClasses<SoundManager, SoundEventPlayer>(image);
    DeclareBuildInfo(image);

    // The localisation: its enumeration and records before the classes whose fields hold them. Language
    // initialises on first use, when the resources are there.
    {
        managed::ClassBuilder<LanguageCode> languageCode(image, kGameCoreNamespace, "LanguageCode");
        for (const LanguageCodeName& entry : kLanguageCodes)
            languageCode.EnumValue(entry.name, entry.code);
    }
    managed::ClassBuilder<LanguageTextEntry>(image, kGameCoreNamespace, "LanguageTextEntry", managed::kClassSealed)
        .Members();
    managed::DeclareScriptClasses<LocalizationSettings>(image);
    managed::ClassBuilder<Language>(image, kGameCoreNamespace, "Language", managed::kClassSealed).Members();
    managed::ClassBuilder<LanguageHelperEntry>(image, kGameCoreNamespace, "LanguageHelperEntry").Members();
    managed::ClassBuilder<LanguageHelper>(image, kGameCoreNamespace, "LanguageHelper", managed::kClassSealed)
        .Members();
    managed::DeclareScriptClasses<LocalizedAsset, LocalizedTextMesh, LanguageTestPanel>(image);
}

} // namespace Game
