/*
 * Looks up classes, methods and a field of the engine API image by name and checks that they are
 * declared with the expected parents and shapes. Each test registers the image, finds it by name
 * and then reads only its class descriptions; no script object is created and no declared method
 * is invoked. Because the lookups are plain strings, renaming or dropping a declaration still
 * compiles and shows up here as a failed test. The tests share the registered image but change
 * nothing in it, so they can run in any order.
 */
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
    // Registration has to come before Find, which looks for the image by its name.
    VelmoEngine::RegisterEngineApiImage();
    VelmoEngine::RegisterEngineApiImage();  // a second call does nothing
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    // ASSERT leaves the test at once, which matters because the pointer is dereferenced in every
    // check below.
    ASSERT_NE(image, nullptr);

    // Only the presence of each name in the VelmoEngine namespace is checked here. Whether a name
    // is a class, a value type or an interface makes no difference to this list.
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
    // EXPECT lets the loop run on after a miss, so one run reports all absent classes, each with
    // its name.
    for (const char* name : classes)
        EXPECT_NE(image->FindClass("VelmoEngine", name), nullptr) << name;

    // Pairs of class name and method name. Several classes, such as Font, GUI and SetupCoroutine,
    // are not in the list above, so the loop has to check the class as well as the method. ".ctor"
    // is the name under which the runtime's metadata keeps an instance constructor.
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
        // A missing class ends the test here, since the next line goes through the pointer; the
        // pairs after it are then not looked at.
        ASSERT_NE(klass, nullptr) << className;
        // No parameter count is passed, so an overload with any signature satisfies the check. The
        // lookup also reaches inherited methods, so moving one of these to a parent class would
        // still pass.
        EXPECT_NE(klass->FindMethod(methodName), nullptr) << className << "::" << methodName;
    }
}

// Checks ancestry and layout rather than presence. A class may reach its expected ancestor through
// classes in between, so inserting an intermediate base keeps this test passing, while cutting a
// class off from the ancestor fails it.
TEST(ScriptApiImageTest, HandleClassesDeriveFromObject)
{
    VelmoEngine::RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    const managed::Class* object = image->FindClass("VelmoEngine", "Object");
    ASSERT_NE(object, nullptr);
    // Looked up on Object itself, the ancestor of all classes in the next loop, so one declaration
    // of the field serves them all.
    EXPECT_NE(object->FindField("m_InstanceID"), nullptr);
    for (const char* name : {"GameObject", "Component", "Transform", "Behaviour", "MonoBehaviour", "Camera",
                             "RenderTexture", "ScriptableObject", "Font", "AssetBundle"})
        EXPECT_TRUE(image->FindClass("VelmoEngine", name)->IsSubclassOf(object, false)) << name;
    // The waits and the asynchronous operations form a second family, which has to share
    // YieldInstruction as an ancestor.
    const managed::Class* yield = image->FindClass("VelmoEngine", "YieldInstruction");
    for (const char* name : {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame", "Coroutine",
                             "AsyncOperation", "AssetBundleCreateRequest", "AssetBundleRequest", "ResourceRequest"})
        EXPECT_TRUE(image->FindClass("VelmoEngine", name)->IsSubclassOf(yield, false)) << name;
    EXPECT_TRUE(image->FindClass("VelmoEngine", "Vector3")->IsValueType());
    // Four rows of four 4-byte floats make 4 * 4 * 4 = 64 bytes. An extra field in the record
    // would change the size and fail here.
    EXPECT_EQ(image->FindClass("VelmoEngine", "Matrix4x4")->GetRecordSize(), 64u);
    EXPECT_TRUE(image->FindClass("VelmoEngine", "ISerializationCallbackReceiver")->IsInterface());
}

// The value types' members, as "Class.Method/parameter count".
TEST(ScriptApiImageTest, ValueTypeMembersExist)
{
    // Each test registers the image for itself, so it also works when run alone through a filter;
    // after another test the call does nothing.
    VelmoEngine::RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    // The class name ends at the first dot, so a constructor shows two dots: "Vector2..ctor/2" is
    // the method ".ctor" of Vector2. Properties appear as their get_ and set_ accessors and
    // operators under their op_ names. The count leaves out the instance, which is why ToString
    // has 0. Overloads with different counts need an entry each, as with "Mathf.SmoothDamp/6" and
    // "Mathf.SmoothDamp/4"; overloads with the same count cannot be told apart in this form.
    const char* members[] = {
        "Vector2..ctor/2", "Vector2.get_Item/1", "Vector2.set_Item/2", "Vector2.Lerp/3", "Vector2.Scale/2",
        "Vector2.Normalize/0", "Vector2.get_normalized/0", "Vector2.Dot/2", "Vector2.get_magnitude/0",
        "Vector2.get_sqrMagnitude/0", "Vector2.SqrMagnitude/1", "Vector2.Angle/2", "Vector2.Distance/2",
        "Vector2.Min/2", "Vector2.Max/2", "Vector2.get_zero/0", "Vector2.get_one/0", "Vector2.op_Addition/2",
        "Vector2.op_Subtraction/2", "Vector2.op_UnaryNegation/1", "Vector2.op_Multiply/2", "Vector2.op_Division/2",
        "Vector2.op_Equality/2", "Vector2.op_Inequality/2", "Vector2.op_Implicit/1", "Vector2.GetHashCode/0",
        "Vector2.Equals/1", "Vector2.ToString/0",
        "Vector3..ctor/3", "Vector3..ctor/2", "Vector3.get_Item/1", "Vector3.set_Item/2", "Vector3.Lerp/3",
        "Vector3.Scale/2", "Vector3.Scale/1", "Vector3.Cross/2", "Vector3.Normalize/1", "Vector3.Normalize/0",
        "Vector3.get_normalized/0", "Vector3.Dot/2", "Vector3.Angle/2", "Vector3.Distance/2", "Vector3.Magnitude/1",
        "Vector3.get_magnitude/0", "Vector3.SqrMagnitude/1", "Vector3.get_sqrMagnitude/0", "Vector3.Min/2",
        "Vector3.Max/2", "Vector3.get_zero/0", "Vector3.get_one/0", "Vector3.get_forward/0", "Vector3.get_back/0",
        "Vector3.get_up/0", "Vector3.get_down/0", "Vector3.get_left/0", "Vector3.get_right/0",
        "Vector3.op_Addition/2", "Vector3.op_Subtraction/2", "Vector3.op_UnaryNegation/1", "Vector3.op_Multiply/2",
        "Vector3.op_Division/2", "Vector3.op_Equality/2", "Vector3.op_Inequality/2", "Vector3.GetHashCode/0",
        "Vector3.Equals/1", "Vector3.ToString/0",
        "Vector4..ctor/4", "Vector4.Lerp/3", "Vector4.Dot/2", "Vector4.SqrMagnitude/1", "Vector4.op_Addition/2",
        "Vector4.op_Subtraction/2", "Vector4.op_Inequality/2", "Vector4.op_Implicit/1", "Vector4.GetHashCode/0",
        "Vector4.Equals/1", "Vector4.ToString/0",
        "Quaternion..ctor/4", "Quaternion.get_identity/0", "Quaternion.Dot/2", "Quaternion.op_Multiply/2",
        "Quaternion.op_Inequality/2", "Quaternion.get_eulerAngles/0", "Quaternion.Euler/3", "Quaternion.Euler/1",
        "Quaternion.AngleAxis/2", "Quaternion.FromToRotation/2", "Quaternion.LookRotation/1", "Quaternion.Lerp/3",
        "Quaternion.Inverse/1", "Quaternion.Internal_ToEulerRad/1", "Quaternion.Internal_FromEulerRad/1",
        "Quaternion.GetHashCode/0", "Quaternion.Equals/1", "Quaternion.ToString/0",
        "Mathf.SmoothDamp/6", "Mathf.SmoothDamp/4", "Mathf.SmoothDampAngle/6", "Mathf.SmoothDampAngle/4", "Mathf.Clamp01/1", "Mathf.NextPowerOfTwo/1",
        "Mathf.Abs/1", "Mathf.Acos/1", "Mathf.Approximately/2", "Mathf.Asin/1", "Mathf.Atan2/2", "Mathf.Ceil/1",
        "Mathf.CeilToInt/1", "Mathf.Clamp/3", "Mathf.Cos/1", "Mathf.DeltaAngle/2", "Mathf.Floor/1",
        "Mathf.FloorToInt/1", "Mathf.InverseLerp/3", "Mathf.Lerp/3", "Mathf.Max/2", "Mathf.Max/1", "Mathf.Min/2",
        "Mathf.MoveTowards/3", "Mathf.Pow/2", "Mathf.Repeat/2", "Mathf.Round/1", "Mathf.RoundToInt/1",
        "Mathf.Sign/1", "Mathf.Sin/1", "Mathf.Sqrt/1", "Mathf.Tan/1",
        "Matrix4x4.get_Item/1", "Matrix4x4.get_Item/2", "Matrix4x4.GetColumn/1", "Matrix4x4.MultiplyPoint/1",
        "Matrix4x4.MultiplyPoint3x4/1", "Matrix4x4.MultiplyVector/1", "Matrix4x4.get_identity/0",
        "Matrix4x4.op_Multiply/2", "Matrix4x4.TRS/3", "Matrix4x4.GetHashCode/0", "Matrix4x4.Equals/1",
        "Matrix4x4.ToString/0",
        "Color..ctor/4", "Color..ctor/3", "Color.get_red/0", "Color.get_green/0", "Color.get_blue/0",
        "Color.get_white/0", "Color.get_black/0", "Color.get_yellow/0", "Color.get_cyan/0", "Color.get_magenta/0",
        "Color.get_gray/0", "Color.get_clear/0", "Color.Lerp/3", "Color.op_Addition/2", "Color.op_Multiply/2",
        "Color.op_Inequality/2", "Color.op_Implicit/1", "Color.GetHashCode/0", "Color.Equals/1", "Color.ToString/0",
        "Color32..ctor/4", "Color32.op_Implicit/1", "Color32.ToString/0",
        "Rect..ctor/4", "Rect..ctor/1", "Rect.MinMaxRect/4", "Rect.get_x/0", "Rect.set_x/1", "Rect.get_y/0",
        "Rect.set_y/1", "Rect.get_width/0", "Rect.set_width/1", "Rect.get_height/0", "Rect.set_height/1",
        "Rect.get_xMin/0", "Rect.get_yMin/0", "Rect.get_xMax/0", "Rect.get_yMax/0", "Rect.set_xMin/1",
        "Rect.set_yMin/1", "Rect.set_xMax/1", "Rect.set_yMax/1", "Rect.get_center/0", "Rect.Contains/1",
        "Rect.op_Inequality/2", "Rect.GetHashCode/0", "Rect.Equals/1", "Rect.ToString/0",
        "Bounds..ctor/2", "Bounds.get_center/0", "Bounds.get_extents/0", "Bounds.GetHashCode/0", "Bounds.Equals/1",
        "Bounds.ToString/0", "Plane..ctor/2", "Plane.get_normal/0", "Plane.get_distance/0",
        "Plane.GetDistanceToPoint/1", "Plane.GetSide/1", "Plane.Raycast/2", "Ray..ctor/2", "Ray.get_origin/0",
        "Ray.get_direction/0", "Ray.GetPoint/1", "Ray.ToString/0", "RaycastHit.get_point/0",
        "RaycastHit.get_distance/0", "RaycastHit.get_collider/0", "RaycastHit.get_rigidbody/0",
        "RaycastHit.get_transform/0", "RaycastHit2D.get_collider/0", "RaycastHit2D.get_rigidbody/0",
        "BoneWeight.get_weight0/0", "BoneWeight.get_weight1/0", "BoneWeight.get_weight2/0",
        "BoneWeight.get_weight3/0", "BoneWeight.get_boneIndex0/0", "BoneWeight.get_boneIndex1/0",
        "BoneWeight.get_boneIndex2/0", "BoneWeight.get_boneIndex3/0", "BoneWeight.GetHashCode/0",
        "BoneWeight.Equals/1", "Random.get_value/0", "Random.Range/2", "Random.get_insideUnitSphere/0",
        "Random.get_insideUnitCircle/0", "Gradient.Evaluate/1",
    };
    // Each literal is copied into a std::string, which gives the loop body find, rfind and substr.
    for (const std::string member : members)
    {
        // For "Vector2..ctor/2" the first dot is at 7 and the slash at 13. Searching for the first
        // dot, not the last, keeps the leading dot of ".ctor" in the method name.
        const size_t dot = member.find('.', 1), slash = member.rfind('/');
        const std::string className = member.substr(0, dot);
        // The length leaves out both separators: with dot 7 and slash 13 it takes 13 - 7 - 1 = 5
        // characters from position 8, which is ".ctor".
        const std::string methodName = member.substr(dot + 1, slash - dot - 1);
        // An entry written without a slash does not pass unnoticed: slash is then npos, slash + 1
        // wraps to 0, and stoi throws on the class name, which fails the test.
        const int count = std::stoi(member.substr(slash + 1));
        const managed::Class* klass = image->FindClass("VelmoEngine", className);
        ASSERT_NE(klass, nullptr) << className;
        // Here the parameter count takes part in the lookup, so a method that gained or lost a
        // parameter is reported even though its name still exists.
        EXPECT_NE(klass->FindMethod(methodName, count), nullptr) << member;
    }
}

} // namespace
