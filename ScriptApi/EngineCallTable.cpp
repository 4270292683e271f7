#include "ScriptApi/Animation/AnimationCurveCalls.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Device/PlayerPrefsCalls.h"
#include "ScriptApi/Device/ScreenCalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Animation/GradientCalls.h"
#include "ScriptApi/Math/MathfCalls.h"
#include "ScriptApi/Math/Matrix4x4Calls.h"
#include "ScriptApi/Math/QuaternionCalls.h"
#include "ScriptApi/Core/NotificationServicesCalls.h"
#include "ScriptApi/Core/TimeCalls.h"
#include "ScriptApi/Core/TextAssetCalls.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Physics/Physics2DCalls.h"
#include "ScriptApi/Math/RandomCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Core/ScriptableObjectCalls.h"
#include "ScriptApi/Web/WWWCalls.h"

#include <vector>

namespace VelmoEngine::EngineCall {

std::span<const CallRow> GetEngineCallRows()
{
    static const std::vector<CallRow> s_Rows = [] {
        std::vector<CallRow> rows;
        for (std::span<const CallRow> table :
             {std::span<const CallRow>(kObjectCalls), std::span<const CallRow>(kComponentCalls),
              std::span<const CallRow>(kTransformCalls), std::span<const CallRow>(kGameObjectCalls),
              std::span<const CallRow>(kBehaviourCalls), std::span<const CallRow>(kMonoBehaviourCalls),
              std::span<const CallRow>(kCoroutineCalls), std::span<const CallRow>(kDebugCalls),
              std::span<const CallRow>(kVelmoLogWriterCalls), std::span<const CallRow>(kUnhandledExceptionHandlerCalls),
              std::span<const CallRow>(kApplicationCalls), std::span<const CallRow>(kAsyncOperationCalls),
              std::span<const CallRow>(kAssetBundleCalls),
              std::span<const CallRow>(kResourcesCalls), std::span<const CallRow>(kScriptableObjectCalls),
              std::span<const CallRow>(kAnimationCurveCalls), std::span<const CallRow>(kGradientCalls),
              std::span<const CallRow>(kGUIStyleCalls), std::span<const CallRow>(kRectOffsetCalls),
              std::span<const CallRow>(kRandomCalls), std::span<const CallRow>(kMathfCalls), std::span<const CallRow>(kQuaternionCalls), std::span<const CallRow>(kMatrix4x4Calls),
              std::span<const CallRow>(kTextAssetCalls), std::span<const CallRow>(kTimeCalls),
              std::span<const CallRow>(kNotificationServicesCalls), std::span<const CallRow>(kPhysicsCalls),
              std::span<const CallRow>(kRigidbodyCalls), std::span<const CallRow>(kColliderCalls),
              std::span<const CallRow>(kBoxColliderCalls),
              std::span<const CallRow>(kCollider2DCalls), std::span<const CallRow>(kPhysics2DCalls), std::span<const CallRow>(kInputCalls),
              std::span<const CallRow>(kPlayerPrefsCalls), std::span<const CallRow>(kScreenCalls),
              std::span<const CallRow>(kDisplayCalls), std::span<const CallRow>(kSystemInfoCalls),
              std::span<const CallRow>(kiPhoneCalls), std::span<const CallRow>(kHandheldCalls),
              std::span<const CallRow>(kTouchScreenKeyboardCalls), std::span<const CallRow>(kiPhoneKeyboardCalls),
              std::span<const CallRow>(kLocalNotificationCalls), std::span<const CallRow>(kWWWCalls)})
            rows.insert(rows.end(), table.begin(), table.end());
        return rows;
    }();
    return s_Rows;
}

} // namespace VelmoEngine::EngineCall
