/*
 * Turns managed engine-object handles into native objects and checks at compile time that value
 * types shared by both sides have matching layouts. Both lookup forms end in ResolveTwin, which
 * prefers the cached pointer and falls back to the instance ID; the checked form turns a null
 * answer into a managed exception.
 */
#include "Runtime/Mono/Bindings/BindingConventions.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"

#include <cstddef>

// Engine methods take the colour records in place.
static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf) &&
              offsetof(VelmoEngine::Color, a) == offsetof(ColorRGBAf, a));
static_assert(sizeof(VelmoEngine::Color32) == sizeof(ColorRGBA32) &&
              offsetof(VelmoEngine::Color32, a) == offsetof(ColorRGBA32, a));
// And the vectors.
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f) &&
              offsetof(VelmoEngine::Vector2, y) == offsetof(Vector2f, y));
// A field added or moved in one of these types has to be matched in its counterpart, or the build
// stops here.
static_assert(sizeof(VelmoEngine::Vector3) == sizeof(Vector3f) &&
              offsetof(VelmoEngine::Vector3, z) == offsetof(Vector3f, z));
static_assert(sizeof(VelmoEngine::Vector4) == sizeof(Vector4f) &&
              offsetof(VelmoEngine::Vector4, w) == offsetof(Vector4f, w));
// And the rectangles and boxes.
static_assert(sizeof(VelmoEngine::Rect) == sizeof(Rectf) && offsetof(VelmoEngine::Rect, y) == offsetof(Rectf, y) &&
              offsetof(VelmoEngine::Rect, width) == offsetof(Rectf, width) &&
              offsetof(VelmoEngine::Rect, height) == offsetof(Rectf, height));
static_assert(sizeof(VelmoEngine::Bounds) == sizeof(AABB) &&
              offsetof(VelmoEngine::Bounds, extents) == offsetof(AABB, m_Extent));

namespace
{
// Instance ID 0 means unbound and wins over the cached pointer, which is then not looked at.
Object* ResolveTwin(const VelmoEngine::Object& twin, int classID)
{
    if (twin.m_InstanceID == 0)
        return nullptr;
    // Twins are made with the managed class of their native class and managed
    // parameters are typed, so a cached pointer needs no class test.
    if (twin.m_CachedPtr != nullptr)
        return static_cast<Object*>(twin.m_CachedPtr);
    Object* object = DereferenceObject(twin.m_InstanceID);
    // An ID alone says nothing about the class, so this path has to test it before callers
    // static_cast the result.
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), classID))
        return nullptr;
    return object;
}
} // namespace

Object* ScriptingObjectToObjectOfClass(const VelmoEngine::Object* twin, int classID)
{
    return twin != nullptr ? ResolveTwin(*twin, classID) : nullptr;
}

// Reached when the inline version finds no cached pointer; a twin that resolves by ID still
// succeeds. The raise does not return, so the dereference never sees null.
Object& ScriptingObjectToObjectOfClassChecked(const VelmoEngine::Object* twin, int classID)
{
    Object* object = ScriptingObjectToObjectOfClass(twin, classID);
    if (object == nullptr)
        RaiseNullReferenceException();
    return *object;
}

Object* ScriptingObjectToObjectOfClass(ScriptingObjectPtr twin, int classID)
{
    // An object that is not an engine handle comes out as null here, the same answer as for a null
    // argument.
    const VelmoEngine::Object* engineTwin = AsEngineObjectHandle(twin);
    return engineTwin != nullptr ? ResolveTwin(*engineTwin, classID) : nullptr;
}
