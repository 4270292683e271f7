#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Every engine class and method that the engine requires by name when the assemblies load.
TEST(ScriptApiImageTest, RequiredEngineClassesAndMethodsExist)
{
    VelmoEngine::RegisterEngineApiImage();
    VelmoEngine::RegisterEngineApiImage();  // a second call does nothing
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(image, nullptr);

    const char* classes[] = {
        "MonoBehaviour", "Component", "ScriptableObject", "Vector2", "Vector3", "Vector4", "Rect", "RectOffset",
        "Quaternion", "Matrix4x4", "Bounds", "Resolution", "Particle", "Color", "Color32", "Camera",
        "RenderTexture", "LayerMask", "SerializeField", "WaitForSeconds", "WaitForFixedUpdate",
        "WaitForEndOfFrame", "CharacterInfo", "AssetBundleCreateRequest", "Coroutine", "Event", "Object",
        "ISerializationCallbackReceiver", "GUIStyle", "TextGenerator", "AnimationCurve", "Keyframe", "BoneWeight",
        "AnimationEvent", "AssetBundleRequest", "ResourceRequest", "AsyncOperation", "CacheIndex", "Gradient",
        "GradientColorKey", "GradientAlphaKey", "AnimatorStateInfo", "AnimatorTransitionInfo", "AnimationInfo",
        "SkeletonBone", "HumanBone", "UIVertex", "UICharInfo", "UILineInfo", "Display", "HideInInspector",
        "SerializePrivateVariables", "GameObject", "Transform", "Behaviour", "Debug", "StackTraceUtility"};
    for (const char* name : classes)
        EXPECT_NE(image->FindClass("VelmoEngine", name), nullptr) << name;

    const std::pair<const char*, const char*> methods[] = {
        {"Font", "InvokeFontTextureRebuildCallback_Internal"},
        {"ISerializationCallbackReceiver", "OnBeforeSerialize"},
        {"ISerializationCallbackReceiver", "OnAfterDeserialize"},
        {"SetupCoroutine", "InvokeMember"},
        {"SetupCoroutine", "InvokeStatic"},
        {"AttributeHelperEngine", "CheckIsEditorScript"},
        {"AttributeHelperEngine", "GetRequiredComponents"},
        {"AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion"},
        {"StackTraceUtility", "ExtractStackTrace"},
        {"StackTraceUtility", "ExtractStringFromExceptionInternal"},
        {"StackTraceUtility", "PostprocessStacktrace"},
        {"StackTraceUtility", "SetProjectFolder"},
        {"Application", "CallLogCallback"},
        {"GUIUtility", "BeginGUI"},
        {"GUIUtility", "EndGUI"},
        {"GUI", "CallWindowDelegate"},
        {"Event", "Internal_MakeMasterEventCurrent"},
        {"SendMouseEvents", "DoSendMouseEvents"},
        {"Display", "RecreateDisplayList"},
        {"Display", "FireDisplaysUpdated"},
        {"MonoBehaviour", ".ctor"},
    };
    for (const auto& [className, methodName] : methods)
    {
        const managed::Class* klass = image->FindClass("VelmoEngine", className);
        ASSERT_NE(klass, nullptr) << className;
        EXPECT_NE(klass->FindMethod(methodName), nullptr) << className << "::" << methodName;
    }
}

TEST(ScriptApiImageTest, HandleClassesDeriveFromObject)
{
    VelmoEngine::RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    const managed::Class* object = image->FindClass("VelmoEngine", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->FindField("m_InstanceID"), nullptr);
    for (const char* name : {"GameObject", "Component", "Transform", "Behaviour", "MonoBehaviour", "Camera",
                             "RenderTexture", "ScriptableObject", "Font", "AssetBundle"})
        EXPECT_TRUE(image->FindClass("VelmoEngine", name)->IsSubclassOf(object, false)) << name;
    const managed::Class* yield = image->FindClass("VelmoEngine", "YieldInstruction");
    for (const char* name : {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame", "Coroutine",
                             "AsyncOperation", "AssetBundleCreateRequest", "AssetBundleRequest", "ResourceRequest"})
        EXPECT_TRUE(image->FindClass("VelmoEngine", name)->IsSubclassOf(yield, false)) << name;
    EXPECT_TRUE(image->FindClass("VelmoEngine", "Vector3")->IsValueType());
    EXPECT_EQ(image->FindClass("VelmoEngine", "Matrix4x4")->GetRecordSize(), 64u);
    EXPECT_TRUE(image->FindClass("VelmoEngine", "ISerializationCallbackReceiver")->IsInterface());
}

} // namespace
