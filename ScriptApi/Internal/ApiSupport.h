#pragma once

// Private helpers of the API's implementation files (not for other folders).

#include "ScriptApi/Prelude.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/InternalCall.h"
#include "Platform/Managed/String.h"

#include <string>
#include <string_view>

namespace VelmoEngine::detail {

using prelude::Str;
using prelude::Utf8;

// A value type's Equals(object): the typed Equals of a box of exactly T's class, false for anything else.
template <class T>
bool EqualsBoxed(const T& self, const managed::Ref<managed::Object>& other)
{
    const T* boxed = managed::GetBoxedRecord<T>(other.Get());
    return boxed != nullptr && self.Equals(*boxed);
}

template <class E>
[[noreturn]] void ThrowNew(std::string_view message)
{
    managed::Throw(managed::New<E>(message));
}

// The finalizer of a native-handle class (what names it in the report): its Cleanup engine call when the engine
// filled the handle; an exception is reported, never thrown out of the finalizer.
template <class Cleanup>
void FinalizeNativeHandle(managed::Object* self, const void* handle, const Cleanup& cleanup, const char* what)
{
    if (!handle)
        return;
    try
    {
        cleanup(self);
    }
    catch (const managed::ThrownException& e)
    {
        managed::ReportError("%s finalizer: %s", what, e.what());
    }
}

// The managed ToString of any object: a string is itself; a box its value's text (a record's through its
// ToString); a class that declares "ToString" answers through it;
// otherwise the class's full name. Exceptions of ToString propagate. Null gives null.
managed::Ref<managed::String> ToStringOf(managed::Object* object);

} // namespace VelmoEngine::detail

namespace managed {
class Image;
}

namespace VelmoEngine {

// The namespace of every class the declarations below declare.
inline constexpr const char* kNs = kEngineApiNamespace;

// The declarations of the image's classes, each beside its class (its .cpp), in the order RegisterEngineApiImage
// calls them.
void DeclareHideFlags(managed::Image& image);
void DeclareSendMessageOptions(managed::Image& image);
void DeclarePrimitiveType(managed::Image& image);
void DeclareLogType(managed::Image& image);
void DeclareMathTypes(managed::Image& image);
void DeclareColors(managed::Image& image);
void DeclareVectors(managed::Image& image);
void DeclareQuaternion(managed::Image& image);
void DeclareMatrix4x4(managed::Image& image);
void DeclareRect(managed::Image& image);
void DeclareGeometry(managed::Image& image);
void DeclareMathf(managed::Image& image);
void DeclareInput(managed::Image& image);
void DeclarePlayerPrefs(managed::Image& image);
void DeclareScreen(managed::Image& image);
void DeclareDevice(managed::Image& image);
void DeclareObject(managed::Image& image);
void DeclareTextAsset(managed::Image& image);
void DeclareComponent(managed::Image& image);
void DeclareGameObject(managed::Image& image);
void DeclareScriptableObject(managed::Image& image);
void DeclareBehaviours(managed::Image& image);
void DeclarePhysics(managed::Image& image);
void DeclareRaycastHits(managed::Image& image);
void DeclarePhysicsWorld(managed::Image& image);
void DeclarePhysics2D(managed::Image& image);
void DeclareDebug(managed::Image& image);
void DeclareStackTraceUtility(managed::Image& image);
void DeclareAttributes(managed::Image& image);
void DeclareAttributeHelperEngine(managed::Image& image);
void DeclareISerializationCallbackReceiver(managed::Image& image);
void DeclareAsyncOperation(managed::Image& image);
void DeclareApplication(managed::Image& image);
void DeclareWWWForm(managed::Image& image);
void DeclareWWW(managed::Image& image);
void DeclareTextures(managed::Image& image);
void DeclareShader(managed::Image& image);
void DeclareMaterial(managed::Image& image);
void DeclareMeshes(managed::Image& image);
void DeclareMeshFilter(managed::Image& image);
void DeclareRenderers(managed::Image& image);
void DeclareSkinnedMeshRenderer(managed::Image& image);
void DeclareRendering(managed::Image& image);
void DeclareCamera(managed::Image& image);
void DeclareLight(managed::Image& image);
void DeclareGeometryUtility(managed::Image& image);
void DeclareGizmos(managed::Image& image);
void DeclareGUI(managed::Image& image);
void DeclareGUIElements(managed::Image& image);
void DeclareAudio(managed::Image& image);
void DeclareNavigation(managed::Image& image);
void DeclareParticles(managed::Image& image);
void DeclareText(managed::Image& image);
void DeclareTextGenerator(managed::Image& image);
void DeclareAnimation(managed::Image& image);
void DeclareLegacyAnimation(managed::Image& image);
void DeclareRandom(managed::Image& image);
void DeclareTime(managed::Image& image);
void DeclareResources(managed::Image& image);
void DeclareEngineRecords(managed::Image& image);
void DeclareSmallClasses(managed::Image& image);

} // namespace VelmoEngine
