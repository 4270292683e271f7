// "VelmoEngine.AnimationClip::...", "VelmoEngine.AnimationEvent::...",
// AnimationInfo's clip lookup and Animator.StringToHash.
#include <cstring>
#include <string>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Bindings/AnimationBindingsInternal.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingTypeRegistry.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCalls.h"

namespace animscript
{
// The cast turns a null object or one of another class into a null pointer, so those cases and a
// cleared m_Ptr all end in the same check. The result refers to the record itself, which is why
// the field setters below can assign straight through it.
AnimationEvent& EventOf(managed::Object* self)
{
    auto* handle = dynamic_cast<VelmoEngine::AnimationEvent*>(self);
    return GetNativeHandleChecked(handle != nullptr ? static_cast<AnimationEvent*>(handle->m_Ptr) : nullptr);
}

namespace
{
using Obj = managed::Object;
using Str = managed::String;
// Only the sizes are compared, so reordered fields would pass. The two localBounds rows copy by
// field name and do not depend on the order.
static_assert(sizeof(VelmoEngine::Bounds) == sizeof(AABB), "the managed bounds are the engine's box");

// The clip rows take their receiver from here, except the one that creates the clip. They get a
// reference and need no null test of their own.
AnimationClip& ClipOf(Obj* self)
{
    return ScriptingObjectToObjectChecked<AnimationClip>(self);
}

// The managed object exists first and the native clip is built for it: allocate, construct, assign
// an instance ID, reset, bind, then PostLoad. ClipOf can resolve the object only once the bind
// step is done.
void Clip_Internal_CreateAnimationClip(Obj* self)
{
    // Memory is taken raw and the clip constructed in place, so a failed allocation can be tested
    // before any constructor runs. In that case the managed object is left unbound.
    void* memory = AllocateObjectMemory(sizeof(AnimationClip), alignof(AnimationClip), kMemBaseObject);
    if (memory == nullptr)
        return;
    AnimationClip* clip = new (memory) AnimationClip(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(clip);
    clip->Reset();
    // Binding comes after the ID and Reset, so the managed object is not tied to a half-prepared
    // clip.
    BindScriptingObject(self, clip);
    clip->PostLoad(4);
}

float Clip_get_length(Obj* self) { return ClipOf(self).GetLength(); }
// The range is a pair of times: first is the start, read here, and second is the stop, read by the
// next row.
float Clip_get_startTime(Obj* self) { return ClipOf(self).GetRange().first; }
float Clip_get_stopTime(Obj* self) { return ClipOf(self).GetRange().second; }
float Clip_get_frameRate(Obj* self) { return ClipOf(self).GetSampleRate(); }
void Clip_set_frameRate(Obj* self, float value) { ClipOf(self).SetSampleRate(value); }

// Translates the managed type into what the clip stores a curve under: a native class ID, plus the
// script's instance ID when the type is a script class. The clip is changed only by the last call,
// so each earlier exit leaves its curves as they were.
void Clip_SetCurve(Obj* self, const Str* relativePath, Obj* type, const Str* propertyName, Obj* curve)
{
    // The type is tested before the receiver, so when both are bad the error is about the type.
    CheckNotNull(type);
    AnimationClip& clip = ClipOf(self);
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager the class stays null and the ID becomes -1. A script class ID below
    // therefore implies that the manager exists, and it is used there without another test.
    ScriptingClassPtr klass = manager != nullptr ? manager->GetScriptingTypeRegistry().GetTypeFromSystemType(type)
                                                 : nullptr;
    // -1 means no class. It does not end the call: it is handed on to the clip's SetCurve like
    // other IDs.
    int classID = klass != nullptr ? FindNativeClassIDForScriptingClass(klass) : -1;
    // Only components carry curves: any other engine class is refused as no class at all.
    if (classID != -1 && !IsDerivedFromClassID(classID, kComponentClassID))
        classID = -1;
    // Stays 0 for built-in components, whose class ID alone says what is animated.
    SInt32 scriptInstanceID = 0;
    // All script classes share this one native ID, so the MonoScript's instance ID is needed to
    // tell them apart.
    if (classID == kMonoBehaviourClassID)
    {
        MonoScript* script = manager->FindScriptForClass(klass);
        if (script == nullptr)
        {
            // Logged with the clip as context and not raised: the managed caller sees a normal
            // return, but no curve was set.
            ErrorStringObject("The script class couldn't be found", &clip);
            return;
        }
        scriptInstanceID = script->GetInstanceID();
    }
    // A null curve is a valid argument and reaches the clip as a null record.
    const AnimationCurve* record = nullptr;
    if (curve != nullptr)
    {
        auto* handle = dynamic_cast<VelmoEngine::AnimationCurve*>(curve);
        // Only a true null counts as no curve. An object of another class, or a curve whose
        // pointer was cleared, raises here.
        record = &GetNativeHandleChecked(handle != nullptr ? static_cast<AnimationCurve*>(handle->m_Ptr) : nullptr);
    }
    clip.SetCurve(BindingStringArgument(relativePath), classID, scriptInstanceID, BindingStringArgument(propertyName),
                  record);
}

void Clip_EnsureQuaternionContinuity(Obj* self) { ClipOf(self).EnsureQuaternionContinuity(); }
void Clip_ClearCurves(Obj* self) { ClipOf(self).ClearCurves(); }
int32_t Clip_get_wrapMode(Obj* self) { return ClipOf(self).GetWrapMode(); }
void Clip_set_wrapMode(Obj* self, int32_t value) { ClipOf(self).SetWrapMode(value); }

void Clip_AddEvent(Obj* self, Obj* evt)
{
    // The event is tested before the receiver.
    auto* handle = dynamic_cast<VelmoEngine::AnimationEvent*>(evt);
    // Null, another class and a cleared pointer all become a null record. EventOf is not used, so
    // the failure comes from CheckNotNull and not from the "GetRef" check.
    const AnimationEvent* record = handle != nullptr ? static_cast<const AnimationEvent*>(handle->m_Ptr) : nullptr;
    CheckNotNull(record);
    ClipOf(self).AddEvent(*record);
}

void Clip_get_localBounds(Obj* self, VelmoEngine::Bounds* value)
{
    const AABB& bounds = ClipOf(self).GetBounds();
    // The receiver was resolved first, so a bad clip is reported before a null output pointer.
    VelmoEngine::Bounds& out = *CheckNotNull(value);
    // Both sides hold a center and extents, so the values are copied without a conversion from
    // corners.
    out.center = VelmoEngine::Vector3{bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z};
    out.extents = VelmoEngine::Vector3{bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z};
}

void Clip_set_localBounds(Obj* self, const VelmoEngine::Bounds* value)
{
    AnimationClip& clip = ClipOf(self);
    // Both arguments are checked before SetBounds runs, so a failed call leaves the old bounds in
    // place.
    const VelmoEngine::Bounds& in = *CheckNotNull(value);
    clip.SetBounds(AABB(Vector3f(in.center.x, in.center.y, in.center.z),
                        Vector3f(in.extents.x, in.extents.y, in.extents.z)));
}

// ---- AnimationEvent: the managed event owns a record it made ----

void DeleteEventRecord(void* record)
{
    // The cast gives the delete its type, so the record's destructor runs. The memory label has to
    // stay the same as in Event_ctor's VELMO_NEW.
    VELMO_DELETE(static_cast<AnimationEvent*>(record), kMemAnimation);
}

// Gives the managed event a new record and marks it as owned, so that Event_Destroy will free it.
// It also copes with an object that already has a record.
void Event_ctor(Obj* self)
{
    // EventOf cannot serve here: it raises on a null m_Ptr, which is what an event without a
    // record has.
    auto* handle = dynamic_cast<VelmoEngine::AnimationEvent*>(self);
    if (handle == nullptr)
        RaiseNullReferenceExceptionWithMessage("GetRef");
    // Only an owned record is remembered for deletion. A borrowed one belongs elsewhere and is
    // simply no longer pointed to.
    void* previous = handle->m_OwnsData != 0 ? handle->m_Ptr : nullptr;
    handle->m_Ptr = VELMO_NEW(AnimationEvent, kMemAnimation)();
    handle->m_OwnsData = 1;
    // Freed last, when the handle already points at the new record, so m_Ptr does not refer to
    // deleted memory at any point.
    if (previous != nullptr)
        DeleteEventRecord(previous);
}

// Frees an owned record; an event bound to a clip's event frees nothing.
void Event_Destroy(Obj* self)
{
    auto* handle = dynamic_cast<VelmoEngine::AnimationEvent*>(self);
    // Unlike the accessors, this row accepts a null object or an empty handle quietly, which also
    // makes a second Destroy harmless.
    if (handle == nullptr || handle->m_Ptr == nullptr)
        return;
    // Pointer and ownership flag are read before both are cleared, and the delete follows, so the
    // handle is already empty when the record goes away.
    void* record = handle->m_Ptr;
    const bool owned = handle->m_OwnsData != 0;
    handle->m_Ptr = nullptr;
    handle->m_OwnsData = 0;
    if (owned)
        DeleteEventRecord(record);
}

float Event_get_time(Obj* self) { return EventOf(self).time; }
void Event_set_time(Obj* self, float value) { EventOf(self).time = value; }
managed::Ref<Str> Event_get_functionName(Obj* self) { return ScriptingStringNew(EventOf(self).functionName); }

void Event_set_functionName(Obj* self, const Str* value)
{
    EventOf(self).functionName = BindingStringArgument(value);
}

// The managed stringParameter lives in the record's field named data.
managed::Ref<Str> Event_get_stringParameter(Obj* self) { return ScriptingStringNew(EventOf(self).data); }
void Event_set_stringParameter(Obj* self, const Str* value) { EventOf(self).data = BindingStringArgument(value); }

managed::Ref<Obj> Event_get_objectReferenceParameter(Obj* self)
{
    // The field is a PPtr, and this assignment resolves it to an object pointer.
    Object* object = EventOf(self).objectReferenceParameter;
    return TwinResult(object);
}

void Event_set_objectReferenceParameter(Obj* self, Obj* value)
{
    AnimationEvent& event = EventOf(self);
    // The unchecked conversion is used on purpose of a null value: it clears the reference, where
    // the checked one would raise.
    event.objectReferenceParameter = PPtr<Object>(ScriptingObjectToObject<Object>(value));
}

float Event_get_floatParameter(Obj* self) { return EventOf(self).floatParameter; }
void Event_set_floatParameter(Obj* self, float value) { EventOf(self).floatParameter = value; }
int32_t Event_get_intParameter(Obj* self) { return EventOf(self).intParameter; }
void Event_set_intParameter(Obj* self, int32_t value) { EventOf(self).intParameter = value; }
int32_t Event_get_messageOptions(Obj* self) { return EventOf(self).messageOptions; }
void Event_set_messageOptions(Obj* self, int32_t value) { EventOf(self).messageOptions = value; }
// An event without a sending state yields null, since StateTwin passes null through.
managed::Ref<Obj> Event_get_animationState(Obj* self) { return StateTwin(EventOf(self).stateSender); }

// ---- AnimationInfo, Animator ----

managed::Ref<Obj> Info_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // The PPtr is made from the ID, and its conversion to a pointer does the lookup.
    AnimationClip* clip = PPtr<AnimationClip>(instanceID);
    return TwinResult(clip);
}

// CRC-32 of the name's UTF-8 bytes, as a signed int; 0 for null. An all-ASCII
// name hashes every unit's low byte (zero units too); any other goes through
// UTF-8 up to its first zero byte.
int32_t Animator_StringToHash(const Str* name)
{
    if (name == nullptr)
        return 0;
    const std::u16string& units = name->GetChars();
    std::string bytes;
    bytes.reserve(units.size());
    bool ascii = true;
    // Copies bytes until the first unit of 0x80 or more. For "Run" it collects 52 75 6E and the
    // UTF-8 conversion is skipped.
    for (char16_t unit : units)
    {
        if (unit >= 0x80)
        {
            ascii = false;
            break;
        }
        bytes.push_back(static_cast<char>(unit));
    }
    if (!ascii)
    {
        // Replaces what the loop had gathered, so the hash covers the whole name: U+00E9 alone
        // becomes the two bytes C3 A9.
        bytes = name->ToUtf8();
        // Cuts at the first zero byte. The units E9 00 61 hash as C3 A9 only, while the all-ASCII
        // 61 00 62 keeps its three bytes.
        bytes.resize(std::strlen(bytes.c_str()));
    }
    const UInt32 crc = CRC32Final(ComputeCRC32(CRC32Init, bytes.data(), bytes.size()));
    int32_t hash;
    // Copies the bit pattern unchanged, so a CRC of 0x80000000 or more comes out negative:
    // 0xFFFFFFFF becomes -1.
    std::memcpy(&hash, &crc, sizeof(hash));
    return hash;
}
} // namespace

// Pairs the managed call names with the functions above. The names can differ, as with
// INTERNAL_get_localBounds and Clip_get_localBounds, so a rename on one side has to keep the row's
// managed name intact.
void RegisterAnimationClipBindings()
{
    VELMO_BIND(AnimationClip, Internal_CreateAnimationClip, &Clip_Internal_CreateAnimationClip);
    VELMO_BIND(AnimationClip, get_length, &Clip_get_length);
    VELMO_BIND(AnimationClip, get_startTime, &Clip_get_startTime);
    VELMO_BIND(AnimationClip, get_stopTime, &Clip_get_stopTime);
    VELMO_BIND(AnimationClip, get_frameRate, &Clip_get_frameRate);
    VELMO_BIND(AnimationClip, set_frameRate, &Clip_set_frameRate);
    VELMO_BIND(AnimationClip, SetCurve, &Clip_SetCurve);
    VELMO_BIND(AnimationClip, INTERNAL_CALL_EnsureQuaternionContinuity, &Clip_EnsureQuaternionContinuity);
    VELMO_BIND(AnimationClip, INTERNAL_CALL_ClearCurves, &Clip_ClearCurves);
    VELMO_BIND(AnimationClip, get_wrapMode, &Clip_get_wrapMode);
    VELMO_BIND(AnimationClip, set_wrapMode, &Clip_set_wrapMode);
    VELMO_BIND(AnimationClip, AddEvent, &Clip_AddEvent);
    VELMO_BIND(AnimationClip, INTERNAL_get_localBounds, &Clip_get_localBounds);
    VELMO_BIND(AnimationClip, INTERNAL_set_localBounds, &Clip_set_localBounds);
    VELMO_BIND(AnimationEvent, ctor, &Event_ctor);
    VELMO_BIND(AnimationEvent, Destroy, &Event_Destroy);
    VELMO_BIND(AnimationEvent, get_time, &Event_get_time);
    VELMO_BIND(AnimationEvent, set_time, &Event_set_time);
    VELMO_BIND(AnimationEvent, get_functionName, &Event_get_functionName);
    VELMO_BIND(AnimationEvent, set_functionName, &Event_set_functionName);
    VELMO_BIND(AnimationEvent, get_stringParameter, &Event_get_stringParameter);
    VELMO_BIND(AnimationEvent, set_stringParameter, &Event_set_stringParameter);
    VELMO_BIND(AnimationEvent, get_objectReferenceParameter, &Event_get_objectReferenceParameter);
    VELMO_BIND(AnimationEvent, set_objectReferenceParameter, &Event_set_objectReferenceParameter);
    VELMO_BIND(AnimationEvent, get_floatParameter, &Event_get_floatParameter);
    VELMO_BIND(AnimationEvent, set_floatParameter, &Event_set_floatParameter);
    VELMO_BIND(AnimationEvent, get_intParameter, &Event_get_intParameter);
    VELMO_BIND(AnimationEvent, set_intParameter, &Event_set_intParameter);
    VELMO_BIND(AnimationEvent, get_messageOptions, &Event_get_messageOptions);
    VELMO_BIND(AnimationEvent, set_messageOptions, &Event_set_messageOptions);
    VELMO_BIND(AnimationEvent, get_animationState, &Event_get_animationState);
    VELMO_BIND(AnimationInfo, ClipInstanceToScriptingObject, &Info_ClipInstanceToScriptingObject);
    VELMO_BIND(Animator, StringToHash, &Animator_StringToHash);
}
} // namespace animscript
