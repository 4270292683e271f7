#include "ScriptApi/ScriptApiImage.h"

#include "ScriptApi/Animation.h"
#include "ScriptApi/Application.h"
#include "ScriptApi/AttributeHelperEngine.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Component.h"
#include "ScriptApi/Debug.h"
#include "ScriptApi/GUI.h"
#include "ScriptApi/GameObject.h"
#include "ScriptApi/ISerializationCallbackReceiver.h"
#include "ScriptApi/MathTypes.h"
#include "ScriptApi/MonoBehaviour.h"
#include "ScriptApi/Object.h"
#include "ScriptApi/Rendering.h"
#include "ScriptApi/ScriptableObject.h"
#include "ScriptApi/StackTraceUtility.h"
#include "ScriptApi/Text.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Image.h"

#include <mutex>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
using managed::Type;

// Picks one overload of a function for a builder.
#define VELMO_OVERLOAD(signature, function) static_cast<signature>(function)

namespace {

constexpr const char* kNs = kEngineApiNamespace;

// Managed forms of the comparisons, whose C++ forms take borrowed pointers.
bool CompareBaseObjectsManaged(Ref<VelmoEngine::Object> lhs, Ref<VelmoEngine::Object> rhs)
{
    return VelmoEngine::Object::CompareBaseObjects(lhs.Get(), rhs.Get());
}
bool ObjectEquality(Ref<VelmoEngine::Object> x, Ref<VelmoEngine::Object> y)
{
    return VelmoEngine::Object::op_Equality(x.Get(), y.Get());
}
bool ObjectInequality(Ref<VelmoEngine::Object> x, Ref<VelmoEngine::Object> y)
{
    return VelmoEngine::Object::op_Inequality(x.Get(), y.Get());
}
bool ObjectImplicit(Ref<VelmoEngine::Object> exists)
{
    return VelmoEngine::Object::op_Implicit(exists.Get());
}
bool TrackedEquality(Ref<TrackedReference> x, Ref<TrackedReference> y)
{
    return TrackedReference::op_Equality(x.Get(), y.Get());
}
bool TrackedInequality(Ref<TrackedReference> x, Ref<TrackedReference> y)
{
    return TrackedReference::op_Inequality(x.Get(), y.Get());
}
bool TrackedImplicit(Ref<TrackedReference> exists)
{
    return TrackedReference::op_Implicit(exists.Get());
}

void DeclareEnums(managed::Image& image)
{
    ClassBuilder<HideFlags>(image, kNs, "HideFlags")
        .EnumValue("None", HideFlags::None)
        .EnumValue("HideInHierarchy", HideFlags::HideInHierarchy)
        .EnumValue("HideInInspector", HideFlags::HideInInspector)
        .EnumValue("DontSave", HideFlags::DontSave)
        .EnumValue("NotEditable", HideFlags::NotEditable)
        .EnumValue("HideAndDontSave", HideFlags::HideAndDontSave);
    ClassBuilder<SendMessageOptions>(image, kNs, "SendMessageOptions")
        .EnumValue("RequireReceiver", SendMessageOptions::RequireReceiver)
        .EnumValue("DontRequireReceiver", SendMessageOptions::DontRequireReceiver);
    ClassBuilder<PrimitiveType>(image, kNs, "PrimitiveType")
        .EnumValue("Sphere", PrimitiveType::Sphere)
        .EnumValue("Capsule", PrimitiveType::Capsule)
        .EnumValue("Cylinder", PrimitiveType::Cylinder)
        .EnumValue("Cube", PrimitiveType::Cube)
        .EnumValue("Plane", PrimitiveType::Plane);
    ClassBuilder<LogType>(image, kNs, "LogType")
        .EnumValue("Error", LogType::Error)
        .EnumValue("Assert", LogType::Assert)
        .EnumValue("Warning", LogType::Warning)
        .EnumValue("Log", LogType::Log)
        .EnumValue("Exception", LogType::Exception);
}

void DeclareMathTypes(managed::Image& image)
{
    ClassBuilder<Vector2>(image, kNs, "Vector2").Field<&Vector2::x>("x", managed::kFieldPublic)
        .Field<&Vector2::y>("y", managed::kFieldPublic);
    ClassBuilder<Vector3>(image, kNs, "Vector3").Field<&Vector3::x>("x", managed::kFieldPublic)
        .Field<&Vector3::y>("y", managed::kFieldPublic).Field<&Vector3::z>("z", managed::kFieldPublic);
    ClassBuilder<Vector4>(image, kNs, "Vector4").Field<&Vector4::x>("x", managed::kFieldPublic)
        .Field<&Vector4::y>("y", managed::kFieldPublic).Field<&Vector4::z>("z", managed::kFieldPublic)
        .Field<&Vector4::w>("w", managed::kFieldPublic);
    ClassBuilder<Quaternion>(image, kNs, "Quaternion").Field<&Quaternion::x>("x", managed::kFieldPublic)
        .Field<&Quaternion::y>("y", managed::kFieldPublic).Field<&Quaternion::z>("z", managed::kFieldPublic)
        .Field<&Quaternion::w>("w", managed::kFieldPublic);
    ClassBuilder<Matrix4x4>(image, kNs, "Matrix4x4")
        .Field<&Matrix4x4::m00>("m00", managed::kFieldPublic).Field<&Matrix4x4::m10>("m10", managed::kFieldPublic)
        .Field<&Matrix4x4::m20>("m20", managed::kFieldPublic).Field<&Matrix4x4::m30>("m30", managed::kFieldPublic)
        .Field<&Matrix4x4::m01>("m01", managed::kFieldPublic).Field<&Matrix4x4::m11>("m11", managed::kFieldPublic)
        .Field<&Matrix4x4::m21>("m21", managed::kFieldPublic).Field<&Matrix4x4::m31>("m31", managed::kFieldPublic)
        .Field<&Matrix4x4::m02>("m02", managed::kFieldPublic).Field<&Matrix4x4::m12>("m12", managed::kFieldPublic)
        .Field<&Matrix4x4::m22>("m22", managed::kFieldPublic).Field<&Matrix4x4::m32>("m32", managed::kFieldPublic)
        .Field<&Matrix4x4::m03>("m03", managed::kFieldPublic).Field<&Matrix4x4::m13>("m13", managed::kFieldPublic)
        .Field<&Matrix4x4::m23>("m23", managed::kFieldPublic).Field<&Matrix4x4::m33>("m33", managed::kFieldPublic);
    ClassBuilder<Color>(image, kNs, "Color").Field<&Color::r>("r", managed::kFieldPublic)
        .Field<&Color::g>("g", managed::kFieldPublic).Field<&Color::b>("b", managed::kFieldPublic)
        .Field<&Color::a>("a", managed::kFieldPublic);
    ClassBuilder<Color32>(image, kNs, "Color32").Field<&Color32::r>("r", managed::kFieldPublic)
        .Field<&Color32::g>("g", managed::kFieldPublic).Field<&Color32::b>("b", managed::kFieldPublic)
        .Field<&Color32::a>("a", managed::kFieldPublic);
    ClassBuilder<Rect>(image, kNs, "Rect").Field<&Rect::m_XMin>("m_XMin").Field<&Rect::m_YMin>("m_YMin")
        .Field<&Rect::m_Width>("m_Width").Field<&Rect::m_Height>("m_Height");
    ClassBuilder<Bounds>(image, kNs, "Bounds").Field<&Bounds::m_Center>("m_Center")
        .Field<&Bounds::m_Extents>("m_Extents");
    ClassBuilder<BoneWeight>(image, kNs, "BoneWeight")
        .Field<&BoneWeight::m_Weight0>("m_Weight0").Field<&BoneWeight::m_Weight1>("m_Weight1")
        .Field<&BoneWeight::m_Weight2>("m_Weight2").Field<&BoneWeight::m_Weight3>("m_Weight3")
        .Field<&BoneWeight::m_BoneIndex0>("m_BoneIndex0").Field<&BoneWeight::m_BoneIndex1>("m_BoneIndex1")
        .Field<&BoneWeight::m_BoneIndex2>("m_BoneIndex2").Field<&BoneWeight::m_BoneIndex3>("m_BoneIndex3");
    ClassBuilder<LayerMask>(image, kNs, "LayerMask").Field<&LayerMask::m_Mask>("m_Mask");
}

void DeclareObjects(managed::Image& image)
{
    using O = VelmoEngine::Object;
    ClassBuilder<O>(image, kNs, "Object")
        .Field<&O::m_InstanceID>("m_InstanceID")
        .Method<&CompareBaseObjectsManaged>("CompareBaseObjects")
        .Method<&ObjectEquality>("op_Equality")
        .Method<&ObjectInequality>("op_Inequality")
        .Method<&ObjectImplicit>("op_Implicit")
        .Method<&O::Equals>("Equals")
        .Method<&O::GetHashCode>("GetHashCode")
        .Method<&O::GetInstanceID>("GetInstanceID")
        .Method<&O::ToString>("ToString")
        .Property<&O::get_name, &O::set_name>("name")
        .Property<&O::get_hideFlags, &O::set_hideFlags>("hideFlags")
        .Method<VELMO_OVERLOAD(Ref<O> (*)(Ref<O>), &O::Instantiate)>("Instantiate")
        .Method<VELMO_OVERLOAD(Ref<O> (*)(Ref<O>, const Vector3&, const Quaternion&), &O::Instantiate)>("Instantiate")
        .Method<VELMO_OVERLOAD(void (*)(Ref<O>), &O::Destroy)>("Destroy")
        .Method<VELMO_OVERLOAD(void (*)(Ref<O>, float), &O::Destroy)>("Destroy")
        .Method<VELMO_OVERLOAD(void (*)(Ref<O>), &O::DestroyImmediate)>("DestroyImmediate")
        .Method<VELMO_OVERLOAD(void (*)(Ref<O>, bool), &O::DestroyImmediate)>("DestroyImmediate")
        .Method<&O::DontDestroyOnLoad>("DontDestroyOnLoad")
        .Method<&O::FindObjectsOfType>("FindObjectsOfType")
        .Method<VELMO_OVERLOAD(Ref<O> (*)(Ref<Type>), &O::FindObjectOfType)>("FindObjectOfType");

    ClassBuilder<TrackedReference>(image, kNs, "TrackedReference")
        .Method<&TrackedEquality>("op_Equality")
        .Method<&TrackedInequality>("op_Inequality")
        .Method<&TrackedImplicit>("op_Implicit")
        .Method<&TrackedReference::Equals>("Equals")
        .Method<&TrackedReference::GetHashCode>("GetHashCode");

    using C = Component;
    using S = Ref<String>;
    using V = Ref<managed::Object>;
    ClassBuilder<C>(image, kNs, "Component")
        .Parent<O>()
        .Property<&C::get_transform>("transform")
        .Property<&C::get_gameObject>("gameObject")
        .Method<VELMO_OVERLOAD(Ref<C> (C::*)(Ref<Type>), &C::GetComponent)>("GetComponent")
        .Method<VELMO_OVERLOAD(Ref<C> (C::*)(S), &C::GetComponent)>("GetComponent")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (C::*)(Ref<Type>), &C::GetComponents)>("GetComponents")
        .Method<VELMO_OVERLOAD(void (C::*)(S, V, SendMessageOptions), &C::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (C::*)(S, V), &C::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (C::*)(S), &C::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (C::*)(S, SendMessageOptions), &C::SendMessage)>("SendMessage")
        .Property<&C::get_rigidbody>("rigidbody")
        .Property<&C::get_camera>("camera")
        .Property<&C::get_light>("light")
        .Property<&C::get_animation>("animation")
        .Property<&C::get_renderer>("renderer")
        .Property<&C::get_audio>("audio")
        .Property<&C::get_guiText>("guiText")
        .Property<&C::get_guiTexture>("guiTexture")
        .Property<&C::get_collider>("collider")
        .Property<&C::get_particleSystem>("particleSystem");

    ClassBuilder<Transform>(image, kNs, "Transform")
        .Parent<C>()
        .Property<&Transform::get_parent>("parent")
        .Property<&Transform::get_childCount>("childCount")
        .Method<&Transform::GetChild>("GetChild");

    using G = GameObject;
    ClassBuilder<G>(image, kNs, "GameObject")
        .Parent<O>()
        .Method<VELMO_OVERLOAD(void (G::*)(), &G::Ctor)>(".ctor")
        .Method<VELMO_OVERLOAD(void (G::*)(S), &G::Ctor)>(".ctor")
        .Method<VELMO_OVERLOAD(void (G::*)(S, Ref<ObjectArray>), &G::Ctor)>(".ctor")
        .Method<&G::CreatePrimitive>("CreatePrimitive")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(Ref<Type>), &G::GetComponent)>("GetComponent")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(S), &G::GetComponent)>("GetComponent")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(Ref<Type>), &G::GetComponentInChildren)>("GetComponentInChildren")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(Ref<Type>), &G::GetComponentInParent)>("GetComponentInParent")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (G::*)(Ref<Type>), &G::GetComponents)>("GetComponents")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (G::*)(Ref<Type>), &G::GetComponentsInChildren)>(
            "GetComponentsInChildren")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (G::*)(Ref<Type>, bool), &G::GetComponentsInChildren)>(
            "GetComponentsInChildren")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (G::*)(Ref<Type>), &G::GetComponentsInParent)>(
            "GetComponentsInParent")
        .Method<VELMO_OVERLOAD(Ref<ObjectArray> (G::*)(Ref<Type>, bool), &G::GetComponentsInParent)>(
            "GetComponentsInParent")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(Ref<Type>), &G::AddComponent)>("AddComponent")
        .Method<VELMO_OVERLOAD(Ref<C> (G::*)(S), &G::AddComponent)>("AddComponent")
        .Property<&G::get_transform>("transform")
        .Property<&G::get_isStatic, &G::set_isStatic>("isStatic")
        .Property<&G::get_isStaticBatchable>("isStaticBatchable")
        .Property<&G::get_layer, &G::set_layer>("layer")
        .Property<&G::get_active, &G::set_active>("active")
        .Method<&G::SetActive>("SetActive")
        .Property<&G::get_activeSelf>("activeSelf")
        .Property<&G::get_activeInHierarchy>("activeInHierarchy")
        .Method<&G::SetActiveRecursively>("SetActiveRecursively")
        .Property<&G::get_tag, &G::set_tag>("tag")
        .Method<&G::CompareTag>("CompareTag")
        .Method<&G::FindWithTag>("FindWithTag")
        .Method<&G::FindGameObjectWithTag>("FindGameObjectWithTag")
        .Method<&G::FindGameObjectsWithTag>("FindGameObjectsWithTag")
        .Method<&G::Find>("Find")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V, SendMessageOptions), &G::SendMessageUpwards)>("SendMessageUpwards")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V), &G::SendMessageUpwards)>("SendMessageUpwards")
        .Method<VELMO_OVERLOAD(void (G::*)(S), &G::SendMessageUpwards)>("SendMessageUpwards")
        .Method<VELMO_OVERLOAD(void (G::*)(S, SendMessageOptions), &G::SendMessageUpwards)>("SendMessageUpwards")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V, SendMessageOptions), &G::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V), &G::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S), &G::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S, SendMessageOptions), &G::SendMessage)>("SendMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V, SendMessageOptions), &G::BroadcastMessage)>("BroadcastMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S, V), &G::BroadcastMessage)>("BroadcastMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S), &G::BroadcastMessage)>("BroadcastMessage")
        .Method<VELMO_OVERLOAD(void (G::*)(S, SendMessageOptions), &G::BroadcastMessage)>("BroadcastMessage")
        .Method<&G::SampleAnimation>("SampleAnimation")
        .Method<&G::PlayAnimation>("PlayAnimation")
        .Method<&G::StopAnimation>("StopAnimation")
        .Property<&G::get_rigidbody>("rigidbody")
        .Property<&G::get_rigidbody2D>("rigidbody2D")
        .Property<&G::get_camera>("camera")
        .Property<&G::get_light>("light")
        .Property<&G::get_animation>("animation")
        .Property<&G::get_constantForce>("constantForce")
        .Property<&G::get_renderer>("renderer")
        .Property<&G::get_audio>("audio")
        .Property<&G::get_guiText>("guiText")
        .Property<&G::get_networkView>("networkView")
        .Property<&G::get_guiElement>("guiElement")
        .Property<&G::get_guiTexture>("guiTexture")
        .Property<&G::get_collider>("collider")
        .Property<&G::get_collider2D>("collider2D")
        .Property<&G::get_hingeJoint>("hingeJoint")
        .Property<&G::get_particleEmitter>("particleEmitter")
        .Property<&G::get_particleSystem>("particleSystem");

    ClassBuilder<ScriptableObject>(image, kNs, "ScriptableObject")
        .Parent<O>()
        .Method<&ScriptableObject::Ctor>(".ctor")
        .Method<VELMO_OVERLOAD(Ref<ScriptableObject> (*)(Ref<Type>), &ScriptableObject::CreateInstance)>(
            "CreateInstance");
}

void DeclareBehaviours(managed::Image& image)
{
    using M = MonoBehaviour;
    ClassBuilder<Behaviour>(image, kNs, "Behaviour")
        .Parent<Component>()
        .Property<&Behaviour::get_enabled, &Behaviour::set_enabled>("enabled");
    ClassBuilder<M>(image, kNs, "MonoBehaviour")
        .Parent<Behaviour>()
        .Method<&M::Ctor>(".ctor")
        .Method<VELMO_OVERLOAD(Ref<Coroutine> (M::*)(Ref<managed::IEnumerator>), &M::StartCoroutine)>(
            "StartCoroutine")
        .Method<VELMO_OVERLOAD(Ref<Coroutine> (M::*)(Ref<String>), &M::StartCoroutine)>("StartCoroutine")
        .Method<VELMO_OVERLOAD(Ref<Coroutine> (M::*)(Ref<String>, Ref<managed::Object>), &M::StartCoroutine)>(
            "StartCoroutine")
        .Method<&M::StartCoroutine_Auto>("StartCoroutine_Auto")
        .Method<&M::StopCoroutine>("StopCoroutine")
        .Method<&M::StopAllCoroutines>("StopAllCoroutines")
        .Method<&M::print>("print");

    ClassBuilder<YieldInstruction>(image, kNs, "YieldInstruction");
    ClassBuilder<WaitForSeconds>(image, kNs, "WaitForSeconds")
        .Parent<YieldInstruction>()
        .Field<&WaitForSeconds::m_Seconds>("m_Seconds")
        .Method<&WaitForSeconds::Ctor>(".ctor");
    ClassBuilder<WaitForFixedUpdate>(image, kNs, "WaitForFixedUpdate").Parent<YieldInstruction>();
    ClassBuilder<WaitForEndOfFrame>(image, kNs, "WaitForEndOfFrame").Parent<YieldInstruction>();
    ClassBuilder<Coroutine>(image, kNs, "Coroutine").Parent<YieldInstruction>();
    ClassBuilder<SetupCoroutine>(image, kNs, "SetupCoroutine", managed::kClassSealed)
        .Method<&SetupCoroutine::InvokeMember>("InvokeMember")
        .Method<&SetupCoroutine::InvokeStatic>("InvokeStatic");
}

void DeclareLoggingAndReflection(managed::Image& image)
{
    using D = Debug;
    using V = Ref<managed::Object>;
    using Ctx = Ref<VelmoEngine::Object>;
    ClassBuilder<D>(image, kNs, "Debug", managed::kClassSealed)
        .Method<VELMO_OVERLOAD(void (*)(V), &D::Log)>("Log")
        .Method<VELMO_OVERLOAD(void (*)(V, Ctx), &D::Log)>("Log")
        .Method<VELMO_OVERLOAD(void (*)(V), &D::LogError)>("LogError")
        .Method<VELMO_OVERLOAD(void (*)(V, Ctx), &D::LogError)>("LogError")
        .Method<VELMO_OVERLOAD(void (*)(V), &D::LogWarning)>("LogWarning")
        .Method<VELMO_OVERLOAD(void (*)(V, Ctx), &D::LogWarning)>("LogWarning")
        .Method<VELMO_OVERLOAD(void (*)(Ref<managed::Exception>), &D::LogException)>("LogException")
        .Method<VELMO_OVERLOAD(void (*)(Ref<managed::Exception>, Ctx), &D::LogException)>("LogException")
        .Method<&D::Break>("Break")
        .Property<&D::get_isDebugBuild>("isDebugBuild");
    ClassBuilder<VelmoException>(image, kNs, "VelmoException")
        .Parent<managed::Exception>()
        .Field<&VelmoException::m_HResult>("m_HResult");
    ClassBuilder<UnhandledExceptionHandler>(image, kNs, "UnhandledExceptionHandler", managed::kClassSealed)
        .Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher")
        .Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException");

    using T = StackTraceUtility;
    ClassBuilder<T>(image, kNs, "StackTraceUtility", managed::kClassSealed)
        .StaticField<&T::s_ProjectFolder>("projectFolder")
        .Method<&T::SetProjectFolder>("SetProjectFolder")
        .Method<&T::ExtractStackTrace>("ExtractStackTrace")
        .Method<&T::ExtractFormattedStackTrace>("ExtractFormattedStackTrace")
        .Method<&T::ExtractStringFromException>("ExtractStringFromException")
        .Method<&T::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&T::PostprocessStacktrace>("PostprocessStacktrace")
        .Method<&T::IsSystemStacktraceType>("IsSystemStacktraceType");

    ClassBuilder<SerializeField>(image, kNs, "SerializeField").Parent<managed::Attribute>();
    ClassBuilder<HideInInspector>(image, kNs, "HideInInspector").Parent<managed::Attribute>();
    ClassBuilder<SerializePrivateVariables>(image, kNs, "SerializePrivateVariables").Parent<managed::Attribute>();
    ClassBuilder<RequireComponent>(image, kNs, "RequireComponent")
        .Parent<managed::Attribute>()
        .Field<&RequireComponent::m_Type0>("m_Type0", managed::kFieldPublic)
        .Field<&RequireComponent::m_Type1>("m_Type1", managed::kFieldPublic)
        .Field<&RequireComponent::m_Type2>("m_Type2", managed::kFieldPublic);
    ClassBuilder<DisallowMultipleComponent>(image, kNs, "DisallowMultipleComponent").Parent<managed::Attribute>();
    ClassBuilder<ExecuteInEditMode>(image, kNs, "ExecuteInEditMode").Parent<managed::Attribute>();
    ClassBuilder<AttributeHelperEngine>(image, kNs, "AttributeHelperEngine", managed::kClassSealed)
        .Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents")
        .Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
            "GetParentTypeDisallowingMultipleInclusion")
        .Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");

    ClassBuilder<ISerializationCallbackReceiver>(image, kNs, "ISerializationCallbackReceiver", managed::kClassInterface)
        .Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize");
}

void DeclareApplication(managed::Image& image)
{
    using A = Application;
    ClassBuilder<A>(image, kNs, "Application", managed::kClassSealed)
        .StaticField<&A::s_LogCallback>("s_LogCallback")
        .Method<&A::RegisterLogCallback>("RegisterLogCallback")
        .Method<&A::RegisterLogCallbackThreaded>("RegisterLogCallbackThreaded")
        .Method<&A::CallLogCallback>("CallLogCallback");
    ClassBuilder<AsyncOperation>(image, kNs, "AsyncOperation").Parent<YieldInstruction>();
    ClassBuilder<AssetBundleCreateRequest>(image, kNs, "AssetBundleCreateRequest").Parent<AsyncOperation>();
    ClassBuilder<AssetBundleRequest>(image, kNs, "AssetBundleRequest")
        .Parent<AsyncOperation>()
        .Field<&AssetBundleRequest::m_AssetBundle>("m_AssetBundle")
        .Field<&AssetBundleRequest::m_Path>("m_Path")
        .Field<&AssetBundleRequest::m_Type>("m_Type");
    ClassBuilder<ResourceRequest>(image, kNs, "ResourceRequest").Parent<AsyncOperation>();
    ClassBuilder<AssetBundle>(image, kNs, "AssetBundle").Parent<VelmoEngine::Object>();
    ClassBuilder<CacheIndex>(image, kNs, "CacheIndex")
        .Field<&CacheIndex::name>("name", managed::kFieldPublic)
        .Field<&CacheIndex::bytesUsed>("bytesUsed", managed::kFieldPublic)
        .Field<&CacheIndex::expires>("expires", managed::kFieldPublic);
}

void DeclarePendingSubsystems(managed::Image& image)
{
    // Rendering.
    ClassBuilder<Camera>(image, kNs, "Camera").Parent<Behaviour>();
    ClassBuilder<Texture>(image, kNs, "Texture").Parent<VelmoEngine::Object>();
    ClassBuilder<RenderTexture>(image, kNs, "RenderTexture").Parent<Texture>();
    ClassBuilder<Display>(image, kNs, "Display")
        .Method<&Display::RecreateDisplayList>("RecreateDisplayList")
        .Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated");
    ClassBuilder<Resolution>(image, kNs, "Resolution")
        .Field<&Resolution::m_Width>("m_Width")
        .Field<&Resolution::m_Height>("m_Height")
        .Field<&Resolution::m_RefreshRate>("m_RefreshRate");
    ClassBuilder<Particle>(image, kNs, "Particle")
        .Field<&Particle::m_Position>("m_Position")
        .Field<&Particle::m_Velocity>("m_Velocity")
        .Field<&Particle::m_Size>("m_Size")
        .Field<&Particle::m_Rotation>("m_Rotation")
        .Field<&Particle::m_AngularVelocity>("m_AngularVelocity")
        .Field<&Particle::m_Energy>("m_Energy")
        .Field<&Particle::m_StartEnergy>("m_StartEnergy")
        .Field<&Particle::m_Color>("m_Color");

    // Immediate-mode GUI.
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed)
        .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Field<&RectOffset::m_SourceStyle>("m_SourceStyle");
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle");
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility")
        .Method<&GUIUtility::BeginGUI>("BeginGUI")
        .Method<&GUIUtility::EndGUI>("EndGUI");
    ClassBuilder<GUI>(image, kNs, "GUI").Method<&GUI::CallWindowDelegate>("CallWindowDelegate");
    ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents")
        .Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");

    // Fonts and text.
    ClassBuilder<Font>(image, kNs, "Font", managed::kClassSealed)
        .Parent<VelmoEngine::Object>()
        .Method<&Font::InvokeFontTextureRebuildCallback_Internal>("InvokeFontTextureRebuildCallback_Internal");
    ClassBuilder<CharacterInfo>(image, kNs, "CharacterInfo")
        .Field<&CharacterInfo::index>("index", managed::kFieldPublic)
        .Field<&CharacterInfo::uv>("uv", managed::kFieldPublic)
        .Field<&CharacterInfo::vert>("vert", managed::kFieldPublic)
        .Field<&CharacterInfo::width>("width", managed::kFieldPublic)
        .Field<&CharacterInfo::size>("size", managed::kFieldPublic)
        .Field<&CharacterInfo::style>("style", managed::kFieldPublic)
        .Field<&CharacterInfo::flipped>("flipped", managed::kFieldPublic);
    ClassBuilder<TextGenerator>(image, kNs, "TextGenerator", managed::kClassSealed);
    ClassBuilder<UIVertex>(image, kNs, "UIVertex")
        .Field<&UIVertex::position>("position", managed::kFieldPublic)
        .Field<&UIVertex::normal>("normal", managed::kFieldPublic)
        .Field<&UIVertex::color>("color", managed::kFieldPublic)
        .Field<&UIVertex::uv0>("uv0", managed::kFieldPublic)
        .Field<&UIVertex::uv1>("uv1", managed::kFieldPublic)
        .Field<&UIVertex::tangent>("tangent", managed::kFieldPublic);
    ClassBuilder<UICharInfo>(image, kNs, "UICharInfo")
        .Field<&UICharInfo::cursorPos>("cursorPos", managed::kFieldPublic)
        .Field<&UICharInfo::charWidth>("charWidth", managed::kFieldPublic);
    ClassBuilder<UILineInfo>(image, kNs, "UILineInfo")
        .Field<&UILineInfo::startCharIdx>("startCharIdx", managed::kFieldPublic)
        .Field<&UILineInfo::height>("height", managed::kFieldPublic);

    // Animation, animator, gradients.
    ClassBuilder<Keyframe>(image, kNs, "Keyframe")
        .Field<&Keyframe::m_Time>("m_Time")
        .Field<&Keyframe::m_Value>("m_Value")
        .Field<&Keyframe::m_InTangent>("m_InTangent")
        .Field<&Keyframe::m_OutTangent>("m_OutTangent");
    ClassBuilder<AnimationCurve>(image, kNs, "AnimationCurve", managed::kClassSealed);
    ClassBuilder<AnimationEvent>(image, kNs, "AnimationEvent", managed::kClassSealed)
        .Field<&AnimationEvent::m_Time>("m_Time")
        .Field<&AnimationEvent::m_FunctionName>("m_FunctionName")
        .Field<&AnimationEvent::m_StringParameter>("m_StringParameter")
        .Field<&AnimationEvent::m_ObjectReferenceParameter>("m_ObjectReferenceParameter")
        .Field<&AnimationEvent::m_FloatParameter>("m_FloatParameter")
        .Field<&AnimationEvent::m_IntParameter>("m_IntParameter")
        .Field<&AnimationEvent::m_MessageOptions>("m_MessageOptions");
    ClassBuilder<AnimatorStateInfo>(image, kNs, "AnimatorStateInfo")
        .Field<&AnimatorStateInfo::m_Name>("m_Name")
        .Field<&AnimatorStateInfo::m_Path>("m_Path")
        .Field<&AnimatorStateInfo::m_NormalizedTime>("m_NormalizedTime")
        .Field<&AnimatorStateInfo::m_Length>("m_Length")
        .Field<&AnimatorStateInfo::m_Tag>("m_Tag")
        .Field<&AnimatorStateInfo::m_Loop>("m_Loop");
    ClassBuilder<AnimatorTransitionInfo>(image, kNs, "AnimatorTransitionInfo")
        .Field<&AnimatorTransitionInfo::m_Name>("m_Name")
        .Field<&AnimatorTransitionInfo::m_UserName>("m_UserName")
        .Field<&AnimatorTransitionInfo::m_NormalizedTime>("m_NormalizedTime");
    ClassBuilder<AnimationInfo>(image, kNs, "AnimationInfo")
        .Field<&AnimationInfo::m_ClipInstanceID>("m_ClipInstanceID")
        .Field<&AnimationInfo::m_Weight>("m_Weight");
    ClassBuilder<SkeletonBone>(image, kNs, "SkeletonBone")
        .Field<&SkeletonBone::name>("name", managed::kFieldPublic)
        .Field<&SkeletonBone::position>("position", managed::kFieldPublic)
        .Field<&SkeletonBone::rotation>("rotation", managed::kFieldPublic)
        .Field<&SkeletonBone::scale>("scale", managed::kFieldPublic)
        .Field<&SkeletonBone::transformModified>("transformModified", managed::kFieldPublic);
    ClassBuilder<HumanBone>(image, kNs, "HumanBone")
        .Field<&HumanBone::m_BoneName>("m_BoneName")
        .Field<&HumanBone::m_HumanName>("m_HumanName");
    ClassBuilder<GradientColorKey>(image, kNs, "GradientColorKey")
        .Field<&GradientColorKey::color>("color", managed::kFieldPublic)
        .Field<&GradientColorKey::time>("time", managed::kFieldPublic);
    ClassBuilder<GradientAlphaKey>(image, kNs, "GradientAlphaKey")
        .Field<&GradientAlphaKey::alpha>("alpha", managed::kFieldPublic)
        .Field<&GradientAlphaKey::time>("time", managed::kFieldPublic);
    ClassBuilder<Gradient>(image, kNs, "Gradient", managed::kClassSealed);
}

} // namespace

void RegisterEngineApiImage()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        managed::RegisterEnumeratorClasses();
        managed::RegisterDelegateClasses();
        managed::Image& image = managed::Image::Register(kEngineApiImageName);
        DeclareEnums(image);
        DeclareMathTypes(image);
        DeclareObjects(image);
        DeclareBehaviours(image);
        DeclareLoggingAndReflection(image);
        DeclareApplication(image);
        DeclarePendingSubsystems(image);
    });
}

#undef VELMO_OVERLOAD

} // namespace VelmoEngine
