/*
 * Fills a table of class and method handles so that engine code can reach managed types without a
 * search by name at each use. Clearing zeroes the whole table; filling then writes it in one pass
 * under the scripting cache mutex. The source of an entry decides how absence is treated: the
 * required finders report it, while the registry helpers give null silently. A few entries come
 * from MonoManager or straight from the runtime's core classes. Filling needs the assemblies to be
 * loaded already.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"
#include <cstring>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Runtime/Mono/MonoManager.h"

void ClearCommonScriptingClasses(CommonScriptingClasses& classes)
{
    // Zero bytes serve as null for each handle, so the struct must hold nothing but such plain
    // handles. A member with a constructor or a non-zero default would be overwritten here.
    std::memset(static_cast<void*>(&classes), 0, sizeof(classes));
}

namespace
{
constexpr const char* kEngine = "VelmoEngine.dll";
constexpr const char* kEngineNs = "VelmoEngine";
constexpr const char* kCorlib = "mscorlib.dll";

// Asks the type registry directly instead of going through FindRequiredType, which is what keeps a
// missing class from being reported.
ScriptingClassPtr Optional(const char* assembly, const char* nameSpace, const char* name)
{
    return GetScriptingManager().GetScriptingTypeRegistry().GetType(assembly, nameSpace, name);
}
// The assembly is fixed to the engine's, so corlib methods cannot be looked up through this
// helper.
ScriptingMethodPtr OptionalMethod(const char* nameSpace, const char* className, const char* methodName)
{
    return GetScriptingManager().GetScriptingMethodRegistry().GetMethod(kEngine, nameSpace, className, methodName, 0);
}
} // namespace

void FillCommonScriptingClasses(CommonScriptingClasses& c)
{
    // Held until the function returns, over all the lookups and not one at a time, so a thread
    // wanting the same mutex waits for the complete fill.
    MutexLock lock(GetScriptingCacheMutex());
    // These lambdas fix the assembly, and mostly the namespace, so that each line below carries
    // just the name. The corlib one keeps the namespace as a parameter because IEnumerator is in
    // System.Collections while the other classes are in System.
    auto engine = [](const char* name) { return FindRequiredType(kEngine, kEngineNs, name); };
    auto corlib = [](const char* nameSpace, const char* name) { return FindRequiredType(kCorlib, nameSpace, name); };
    auto optional = [](const char* name) { return Optional(kEngine, kEngineNs, name); };
    auto method = [](const char* className, const char* methodName) {
        return FindRequiredMethod(kEngine, kEngineNs, className, methodName);
    };

    c.monoBehaviour = engine("MonoBehaviour");
    c.component = engine("Component");
    c.scriptableObject = engine("ScriptableObject");
    c.vector2 = engine("Vector2");
    c.vector3 = engine("Vector3");
    c.vector4 = engine("Vector4");
    c.rect = engine("Rect");
    c.rectOffset = engine("RectOffset");
    c.quaternion = engine("Quaternion");
    c.matrix4x4 = engine("Matrix4x4");
    c.bounds = engine("Bounds");
    c.resolution = engine("Resolution");
    c.particle = engine("Particle");
    c.color = engine("Color");
    c.color32 = engine("Color32");
    c.camera = engine("Camera");
    c.renderTexture = engine("RenderTexture");
    c.layerMask = engine("LayerMask");
    c.serializeField = engine("SerializeField");
    c.waitForSeconds = engine("WaitForSeconds");
    c.waitForFixedUpdate = engine("WaitForFixedUpdate");
    c.waitForEndOfFrame = engine("WaitForEndOfFrame");
    c.characterInfo = engine("CharacterInfo");
    c.assetBundleCreateRequest = engine("AssetBundleCreateRequest");
    c.coroutine = engine("Coroutine");
    // This field and engineEvent receive the same class; a change to one lookup has to be made to
    // the other to keep them equal.
    c.event = engine("Event");
    c.engineEvent = engine("Event");
    c.engineObject = engine("Object");
    c.iSerializationCallbackReceiver = engine("ISerializationCallbackReceiver");
    c.guiStyle = engine("GUIStyle");
    c.textGenerator = engine("TextGenerator");
    c.animationCurve = engine("AnimationCurve");
    c.keyframe = engine("Keyframe");
    c.boneWeight = engine("BoneWeight");
    c.animationEvent = engine("AnimationEvent");
    c.assetBundleRequest = engine("AssetBundleRequest");
    c.resourceRequest = engine("ResourceRequest");
    c.asyncOperation = engine("AsyncOperation");
    c.cacheIndex = engine("CacheIndex");
    c.gradient = engine("Gradient");
    c.gradientColorKey = engine("GradientColorKey");
    c.gradientAlphaKey = engine("GradientAlphaKey");
    c.animatorStateInfo = engine("AnimatorStateInfo");
    c.animatorTransitionInfo = engine("AnimatorTransitionInfo");
    c.animationInfo = engine("AnimationInfo");
    c.skeletonBone = engine("SkeletonBone");
    c.humanBone = engine("HumanBone");
    c.uiVertex = engine("UIVertex");
    c.uiCharInfo = engine("UICharInfo");
    c.uiLineInfo = engine("UILineInfo");
    c.display = engine("Display");

    c.iEnumerator = corlib("System.Collections", "IEnumerator");
    c.systemObject = corlib("System", "Object");
    c.intPtr = corlib("System", "IntPtr");
    c.uInt16 = corlib("System", "UInt16");
    c.uInt32 = corlib("System", "UInt32");
    c.int16 = corlib("System", "Int16");
    c.multicastDelegate = corlib("System", "MulticastDelegate");
    c.byteClass = corlib("System", "Byte");
    c.int32 = corlib("System", "Int32");
    c.stringClass = corlib("System", "String");
    // Corlib classes are found by their runtime names, not the C# keywords: float is "Single",
    // double is "Double", and ushort above is "UInt16".
    c.floatSingle = corlib("System", "Single");
    c.floatDouble = corlib("System", "Double");

    // Fetched once and tested at each use, here and in the social lambda below. Without a
    // MonoManager these two entries and the GameCenter ones become null instead of being looked up
    // through a null pointer.
    MonoManager* manager = GetMonoManagerPtr();
    c.hideInInspector = manager != nullptr ? manager->GetEngineClass("HideInInspector") : nullptr;
    c.serializePrivateVariables = manager != nullptr ? manager->GetEngineClass("SerializePrivateVariables") : nullptr;

    // From here on a missing class leaves null without a message. Moving a line up to the engine
    // lookups would turn that silence into a report.
    c.raycastHit = optional("RaycastHit");
    c.raycastHit2D = optional("RaycastHit2D");
    c.animationState = optional("AnimationState");
    c.collider = optional("Collider");
    c.www = optional("WWW");
    c.mesh = optional("Mesh");
    c.collision = optional("Collision");
    c.contactPoint = optional("ContactPoint");
    c.controllerColliderHit = optional("ControllerColliderHit");
    c.collision2D = optional("Collision2D");
    c.contactPoint2D = optional("ContactPoint2D");
    c.rpc = optional("RPC");
    c.hostData = optional("HostData");
    c.bitStream = optional("BitStream");
    c.networkPlayer = optional("NetworkPlayer");
    c.networkViewID = optional("NetworkViewID");
    c.networkMessageInfo = optional("NetworkMessageInfo");
    c.terrain = optional("Terrain");
    c.detailPrototype = optional("DetailPrototype");
    c.treePrototype = optional("TreePrototype");
    c.treeInstance = optional("TreeInstance");
    c.splatPrototype = optional("SplatPrototype");
    c.cachedFile = optional("CachedFile");
    c.imageEffectOpaque = optional("ImageEffectOpaque");
    c.imageEffectTransformsToLDR = optional("ImageEffectTransformsToLDR");
    c.proceduralPropertyDescription = optional("ProceduralPropertyDescription");
    c.webCamDevice = optional("WebCamDevice");
    c.adBannerView = optional("ADBannerView");
    c.adInterstitialAd = optional("ADInterstitialAd");

    const char* gameCenter = "VelmoEngine.SocialPlatforms.GameCenter";
    // The optional lambda cannot serve here because it is tied to the "VelmoEngine" namespace.
    // This one captures gameCenter and manager by reference, which is fine as it is used only
    // inside this function.
    auto social = [&](const char* name) { return manager != nullptr ? manager->FindClass(gameCenter, name) : nullptr; };
    c.gameCenterPlatform = social("GameCenterPlatform");
    c.gcScoreData = social("GcScoreData");
    c.gcAchievementData = social("GcAchievementData");
    c.gcAchievementDescriptionData = social("GcAchievementDescriptionData");
    c.gcUserProfileData = social("GcUserProfileData");

    c.fontInvokeFontTextureRebuildCallback = method("Font", "InvokeFontTextureRebuildCallback_Internal");
    // Both callbacks are looked up on the interface, so the handles denote the interface's
    // declarations and not the methods of an implementing class.
    c.beforeSerialize = method("ISerializationCallbackReceiver", "OnBeforeSerialize");
    c.afterDeserialize = method("ISerializationCallbackReceiver", "OnAfterDeserialize");
    c.setupCoroutineInvokeMember = method("SetupCoroutine", "InvokeMember");
    c.setupCoroutineInvokeStatic = method("SetupCoroutine", "InvokeStatic");
    c.checkIsEditorScript = method("AttributeHelperEngine", "CheckIsEditorScript");
    c.getRequiredComponents = method("AttributeHelperEngine", "GetRequiredComponents");
    c.getParentTypeDisallowingMultipleInclusion = method("AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion");
    c.extractStackTrace = method("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = method("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = method("StackTraceUtility", "PostprocessStacktrace");
    c.setProjectFolder = method("StackTraceUtility", "SetProjectFolder");
    c.callLogCallback = method("Application", "CallLogCallback");
    // The method lambda is bound to the engine assembly, so these three call the finder directly
    // with corlib. A property is found through its getter, hence "get_Current" for Current.
    c.iEnumeratorMoveNext = FindRequiredMethod(kCorlib, "System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorCurrent = FindRequiredMethod(kCorlib, "System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = FindRequiredMethod(kCorlib, "System", "IDisposable", "Dispose");
    c.beginGUI = method("GUIUtility", "BeginGUI");
    c.endGUI = method("GUIUtility", "EndGUI");
    c.callWindowDelegate = method("GUI", "CallWindowDelegate");
    c.makeMasterEventCurrent = method("Event", "Internal_MakeMasterEventCurrent");
    c.doSendMouseEvents = method("SendMouseEvents", "DoSendMouseEvents");
    c.recreateDisplayList = method("Display", "RecreateDisplayList");
    c.fireDisplaysUpdated = method("Display", "FireDisplaysUpdated");

    // The classes that own these callbacks are optional above, so the callbacks must be too; a
    // required lookup would report an error whenever the class is absent.
    c.adBannerViewWasClicked = OptionalMethod(kEngineNs, "ADBannerView", "FireBannerWasClicked");
    c.adBannerViewWasLoaded = OptionalMethod(kEngineNs, "ADBannerView", "FireBannerWasLoaded");
    c.adInterstitialWasLoaded = OptionalMethod(kEngineNs, "ADInterstitialAd", "FireInterstitialWasLoaded");

    // Taken from the runtime's table of core classes, with no search by name.
    c.enumClass = ToScriptingClass(managed::GetCoreClasses().enumBase);
    // Array classes are unlisted: the type registry never finds "Single[]" by name.
    c.floatSingleArray = ToScriptingClass(managed::GetArrayClass(managed::ClassOf<float>()));
    // Assigned explicitly so that both are null even if the caller passes a table that was not
    // cleared first.
    c.reserved0 = nullptr;
    c.reserved1 = nullptr;
}
