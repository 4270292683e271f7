#pragma once
// The kit's parameter catalogue: for each tween kind, the names its argument table accepts and the type each value
// must have. The tween-event component reads it to know which typed store holds a stored value; nothing checks a
// caller's table against it. Beside it, the types that only the catalogue names: the two either-or markers.

#include "Tween/TweenerEvent.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Tween {

// Managed "EventParamMappings": no instances. Built once, on first use (thread-safe), and never changed: the
// lookups hand out the types only, or a read-only view of a kind's names.
class EventParamMappings : public managed::Object
{
    VELMO_MEMBERS(EventParamMappings)
    VELMO_METHODS(GetParamType)

public:
    using TweenType = TweenerEvent::TweenType;
    using ParamTypes = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::Type>>;

    // The kind's names with their types, in the order they were added. A kind outside 0..35 raises
    // KeyNotFoundException in the caller.
    static const ParamTypes& GetParamTypes(TweenType type);
    // The declared type of name under the kind (names compare exactly, case and all). A kind or a name the
    // catalogue lacks raises KeyNotFoundException in the caller, a null name ArgumentNullException.
    static managed::Ref<managed::Type> GetParamType(TweenType type, managed::Ref<managed::String> name);

private:
    using Mappings = managed::Dictionary<TweenType, managed::Ref<ParamTypes>>;
    static const Mappings& GetMappings();
};

// Labels of a marker's alternatives, in the order of its constants.
using MarkerLabels = managed::Array<managed::Ref<managed::String>>;

// Managed "PointOrTransform": the declared type of a value that is either one Vector3 or one Transform (whose
// position, Euler angles or local scale the reader takes). No instances; nothing of the kit reads its members.
class PointOrTransform : public managed::Object
{
    VELMO_MEMBERS(PointOrTransform)
    VELMO_STATIC_FIELDS(managed::kFieldPublic | managed::kFieldInitOnly, labels, asVector3, asTransform)

public:
    static inline const int32_t asVector3 = 0;
    static inline const int32_t asTransform = 1;
    // "Vector3", "Transform"; set when the image is declared.
    static managed::Ref<MarkerLabels> labels;
};

// Managed "PathSpec": the declared type of a path value: an array of Vector3, an array of Transform or a stored
// path's name. No instances; nothing of the kit reads its members.
class PathSpec : public managed::Object
{
    VELMO_MEMBERS(PathSpec)
    VELMO_STATIC_FIELDS(managed::kFieldPublic | managed::kFieldInitOnly, labels, asVector3Array, asTransformArray,
        asPathName)
public:
    static inline const int32_t asVector3Array = 0;
    static inline const int32_t asTransformArray = 1;
    static inline const int32_t asPathName = 2;
    // "Vector3 array", "Transform array", "Path name"; set when the image is declared.
    static managed::Ref<MarkerLabels> labels;
};

// Declares the catalogue, the markers and the stand-ins in image (called by RegisterTweenImage, after the enums
// the catalogue names).
void DeclareEventParamMappings(managed::Image& image);

} // namespace Tween
