/*
 * Turns curve keys into BoundCurve records and writes sampled floats through them. Binding goes
 * from path to transform, from class and script to the target object, and from attribute to a
 * target word and a kind that says how to read that word. Sampling then needs only the record:
 * SetFloatValue switches on the kind, and the notices come after the writes because field kinds go
 * straight to memory. Field lookups share a type tree cache held by the one binder, which is
 * created on first need and deleted at runtime cleanup.
 */
#include "Runtime/Animation/CurveBinder.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Scene/AnimationBinding.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace curvebinder
{
constexpr float kBoolThreshold = 0.001f;
// Both comparisons are strict: 0.001 is off, 0.002 and -0.5 are on. NaN fails both and counts as
// off.
inline bool IsOn(float value) { return value > kBoolThreshold || value < -kBoolThreshold; }
constexpr UInt32 kTreatIntegerAsBool = 0x100;
constexpr const char kBlendShapePrefix[] = "blendShape.";

// The descendant of root named by path ("" root itself): child names, "/" apart, each compared whole.
Transform* FindDescendant(Transform& root, const char* path)
{
    Transform* current = &root;
    const char* p = path;
    while (*p != '\0')
    {
        // For "Hips/Spine" the first pass compares 4 characters and moves p to "Spine"; the second
        // finds no slash, compares 5 and ends the loop. A trailing slash leaves p at the
        // terminator, so "Hips/" still gives Hips.
        const char* end = std::strchr(p, '/');
        const size_t length = end != nullptr ? size_t(end - p) : std::strlen(p);
        Transform* next = nullptr;
        // The first child with the name wins and the search never backtracks: a later sibling of
        // the same name is not tried, even if only that one has the rest of the path.
        for (int i = 0; i < current->GetChildrenCount() && next == nullptr; ++i)
        {
            Transform* child = current->GetChild(i);
            GameObject* gameObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr;
            if (gameObject == nullptr)
                continue;
            const char* name = gameObject->GetName();
            // The length test keeps a segment "Hip" from matching a child "Hips", whose first
            // three characters are equal.
            if (std::strlen(name) == length && std::strncmp(name, p, length) == 0)
                next = child;
        }
        if (next == nullptr)
            return nullptr;
        current = next;
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return current;
}

// "[n]...." slot prefix, property name, optional component suffix.
bool ParseMaterialAttribute(const char* attribute, uintptr_t& target, int& kind)
{
    // Without a prefix the slot is 0. "[2]._Color.g" gives slot 2, property "_Color", the colour
    // kind and component 1.
    int slot = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        // atoi stops at the first character that is not a digit, so "[2]." reads as 2, and
        // brackets without a number read as slot 0.
        slot = std::atoi(attribute + 1);
        if (slot < 0)
            return false;
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    const std::string name = dot != nullptr ? std::string(property, dot) : std::string(property);
    const int propertyID = GetPropertyNameInterning().InternPropertyName(name.c_str());
    // A negative ID must not get further: MakeMaterialCurveKind keeps only 24 bits, so -1 would
    // turn into the valid-looking ID 0xFFFFFF.
    if (propertyID < 0)
        return false;

    int valueKind = kBindMaterialFloat;
    int component = 0;
    if (dot != nullptr)
    {
        const char* suffix = dot + 1;
        const size_t length = std::strlen(attribute);
        const char last = length > 0 ? attribute[length - 1] : '\0';
        // The first letter after the property's dot picks the kind, and for colours and vectors
        // the component too. Only "r" must be the whole suffix. A name with no suffix keeps the
        // float kind.
        switch (suffix[0])
        {
            case 'a': case 'w': valueKind = kBindMaterialColor; component = 3; break;
            case 'b': case 'z': valueKind = kBindMaterialColor; component = 2; break;
            case 'g': case 'y': valueKind = kBindMaterialColor; component = 1; break;
            case 'x': valueKind = kBindMaterialColor; component = 0; break;
            case 'r':
                if (suffix[1] != '\0')
                    return false;
                valueKind = kBindMaterialColor;
                component = 0;
                break;
            // The axis comes from the last character of the whole attribute: "_MainTex.scale.x"
            // gives 0 and "_MainTex.offset.y" gives 3. Any ending other than x counts as the
            // second axis.
            case 's': valueKind = kBindMaterialScaleOffset; component = last == 'x' ? 0 : 1; break;
            case 'o': valueKind = kBindMaterialScaleOffset; component = last == 'x' ? 2 : 3; break;
            default: return false;
        }
    }
    // Here the target is a slot number, not an address. Its upper bound is checked in
    // SetFloatValue, against the material count the renderer has at that time.
    target = static_cast<uintptr_t>(slot);
    // Kind 12 with property 5 and component 1 packs to 12 | 5 << 4 | 1 << 28, which is 0x1000005C.
    kind = MakeMaterialCurveKind(valueKind, propertyID, component);
    return true;
}

// Clears the whole subtree, since a mark left by an earlier binding would make CollectMarked list
// a transform that is no longer animated.
void ClearMarks(Transform& transform)
{
    transform.SetTemporaryMarker(false);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ClearMarks(*child);
}

// Stops descending at a marked transform, so marked descendants are covered by their topmost
// ancestor: with Hips and Hips/Spine both marked, only Hips is listed.
void CollectMarked(Transform& transform, std::vector<Transform*>& out)
{
    if (transform.GetTemporaryMarker())
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectMarked(*child, out);
}
} // namespace curvebinder

// Null hashes like empty text, to 0. After each byte the top four bits are folded into bits 4 to 7
// and cleared, so the next shift by four loses nothing. "ab" gives 0x61, then 0x610 + 0x62 =
// 0x672.
UInt32 ComputeCurveELFHash(const char* text)
{
    UInt32 h = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    {
        // Bytes count as signed: texts above 0x7F hash as they always have.
        h = (h << 4) + static_cast<UInt32>(static_cast<SInt32>(static_cast<int8_t>(*p)));
        const UInt32 g = h & 0xF0000000u;
        h ^= g;
        h ^= g >> 24;
    }
    return h;
}

void CurveID::CalculateHash()
{
    // Equal path and attribute hashes cancel out and leave 4. Keys that differ only in class or
    // script collide here and are told apart by operator==.
    hash = ComputeCurveELFHash(path) ^ 4u ^ ComputeCurveELFHash(attribute);
    if (hash < 2)
        hash = 2;
}

bool CurveID::operator==(const CurveID& other) const
{
    // Null and empty texts compare equal, in step with the hash, which is 0 for both. As the hash
    // is compared too, a key whose hash was never calculated (0) matches no calculated one.
    auto text = [](const char* s) { return s != nullptr ? s : ""; };
    return hash == other.hash && classID == other.classID && script == other.script &&
           std::strcmp(text(path), text(other.path)) == 0 && std::strcmp(text(attribute), text(other.attribute)) == 0;
}

void CurveIDLookup::Init()
{
    m_Keys.clear();
    m_Keys.reserve(kInitialKeys);
}

int CurveIDLookup::Insert(const CurveID& key)
{
    // The count is taken before emplace, which leaves an existing equal entry untouched and
    // returns it. Inserting A, B, A therefore gives 0, 1, 0 with no gap in the indexes.
    const int next = size();
    return m_Keys.emplace(key, next).first->second;
}

int CurveIDLookup::Find(const CurveID& key) const
{
    Map::const_iterator found = m_Keys.find(key);
    return found != m_Keys.end() ? found->second : -1;
}

CurveBinder::~CurveBinder()
{
    for (auto& entry : m_TypeTrees)
        delete entry.second;
}

// The first object met of a class supplies the tree for all later ones, so classID must be the
// object's own class. The binder keeps ownership; the pointer stays good until the binder is
// destroyed.
const TypeTree* CurveBinder::GetTypeTree(int classID, Object& object)
{
    auto found = m_TypeTrees.find(classID);
    if (found != m_TypeTrees.end())
        return found->second;
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(object, *tree);
    m_TypeTrees.emplace(classID, tree);
    return tree;
}

// Looks the attribute up as a path in the object's type tree, turns the node into an address and
// the node's type name into a kind. target and kind are written only on success.
bool CurveBinder::CalculateFieldTarget(int classID, Object& object, const char* attribute, uintptr_t& target, int& kind)
{
    TypeTree scriptTree;
    const TypeTree* tree = nullptr;
    uintptr_t instance = 0;
    size_t instanceSize = 0;
    if (classID == kMonoBehaviourClassID)
    {
        // Each script has its own fields: its tree is made per call.
        AnimationScriptingHooks& hooks = GetAnimationScriptingHooks();
        instance = hooks.GetManagedInstanceAddress(object);
        instanceSize = hooks.GetManagedInstanceSize(object);
        if (instance == 0)
            return false;
        // The local tree may die on return because only an address taken from its node is kept,
        // never the node itself.
        GenerateTypeTree(object, scriptTree);
        tree = &scriptTree;
    }
    else
        tree = GetTypeTree(object.GetClassID(), object); // the object's own layout, not a sibling subclass's

    const TypeTree* node = TypeTree::FindByPath(*tree, attribute);
    if (node == nullptr)
        return false;
    uintptr_t address = 0;
    // An offset of -1 means the field has no fixed place inside the native object. Only script
    // fields may go on from there, by the direct pointer in their node.
    if (node->m_ByteOffset != -1)
        address = reinterpret_cast<uintptr_t>(&object) + static_cast<uintptr_t>(node->m_ByteOffset);
    else if (classID == kMonoBehaviourClassID)
    {
        const uintptr_t data = reinterpret_cast<uintptr_t>(node->m_DirectPtr);
        // The field must start inside the managed instance: at 0x1000 with size 0x40, addresses
        // 0x1000 to 0x103F pass. The lower bound is tested first because the unsigned subtraction
        // would wrap for a smaller address.
        if (data < instance || data - instance >= instanceSize)
            return false;
        address = data;
    }
    else
        return false;

    int valueKind = kUnbound;
    // Types not listed, such as int or a UInt8 without the boolean flag, stay unbound. The two
    // PPtr kinds do bind, but SetFloatValue does not write them.
    if (node->m_Type == "float")
        valueKind = kBindFloat;
    else if (node->m_Type == "bool" || (node->m_Type == "UInt8" && (node->m_MetaFlag & curvebinder::kTreatIntegerAsBool)))
        valueKind = kBindFloatToBool;
    else if (node->m_Type == "PPtr<Material>")
        valueKind = kBindMaterialPPtr;
    else if (node->m_Type == "PPtr<Sprite>")
        valueKind = kBindSpritePPtr;
    else
        return false;
    target = address;
    kind = valueKind;
    return true;
}

bool CurveBinder::CalculateTarget(int classID, Object& object, const char* attribute, uintptr_t& target, int& kind)
{
    target = 0;
    kind = kUnbound;
    if (attribute == nullptr)
        return false;
    bool bound = false;
    // The class decides how the object is read: it must really be one (material
    // keys are read on the renderer that holds the materials).
    if (classID == kMaterialClassID ? !IsDerivedFromClassID(object.GetClassID(), kRendererClassID)
                                    : !IsDerivedFromClassID(object.GetClassID(), classID))
        return false;
    // Handled ahead of the field lookup so that writes go through Activate and Deactivate instead
    // of into the field's memory.
    if (classID == kGameObjectClassID && std::strcmp(attribute, "m_IsActive") == 0)
    {
        target = reinterpret_cast<uintptr_t>(&object);
        kind = kBindGameObjectActive;
        return true;
    }
    // Only these three attributes get a transform kind; any other attribute of a transform falls
    // through to the field lookup.
    if (classID == kTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(static_cast<Component&>(object));
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            target = reinterpret_cast<uintptr_t>(&transform.GetLocalPosition());
            kind = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            target = reinterpret_cast<uintptr_t>(&transform.GetLocalScale());
            kind = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            target = reinterpret_cast<uintptr_t>(&transform.GetLocalRotation());
            kind = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == kMaterialClassID)
    {
        // Material keys end here either way: the object is the renderer, so a field lookup on it
        // would search the wrong layout.
        bound = curvebinder::ParseMaterialAttribute(attribute, target, kind);
        if (!bound)
        {
            target = 0;
            kind = kUnbound;
        }
        return bound;
    }
    else if (classID == kSkinnedMeshRendererClassID &&
             std::strncmp(attribute, curvebinder::kBlendShapePrefix, sizeof(curvebinder::kBlendShapePrefix) - 1) == 0)
    {
        // sizeof counts the terminator, hence the - 1: the prefix is 11 characters and the rest is
        // the channel name. An unknown channel falls through to the field lookup with the full
        // attribute.
        const char* channelName = attribute + sizeof(curvebinder::kBlendShapePrefix) - 1;
        const int channel =
            GetMeshServices().GetBlendShapeChannelIndex(static_cast<Component&>(object), channelName);
        if (channel >= 0)
        {
            target = reinterpret_cast<uintptr_t>(&object);
            // Channel 3 gives 3 << 4 | 7 = 55, and GetBlendShapeChannel shifts the 3 back out.
            kind = (channel << 4) | kBindBlendShape;
            return true;
        }
    }
    bound = CalculateFieldTarget(classID, object, attribute, target, kind);
    if (!bound)
    {
        target = 0;
        kind = kUnbound;
    }
    return bound;
}

// A null path means the root. transform is set as soon as the path resolves, even when the object
// asked for is then not found and the result is null.
Object* CurveBinder::FindTargetObject(const CurveID& key, Transform& root, Transform*& transform)
{
    transform = curvebinder::FindDescendant(root, key.path != nullptr ? key.path : "");
    if (transform == nullptr)
        return nullptr;
    GameObject* gameObject = transform->GetGameObjectOrNull();
    if (gameObject == nullptr)
        return nullptr;
    switch (key.classID)
    {
        case kMaterialClassID:
            // Must agree with the class check in CalculateTarget, which expects a renderer for
            // material keys.
            return gameObject->QueryComponent(kRendererClassID);
        case kGameObjectClassID:
            return gameObject;
        case kMonoBehaviourClassID:
            // Script components share one class ID, so the key's script has to pick the right one.
            return FindComponentByClassOrScript(*gameObject, kMonoBehaviourClassID, key.script);
        default:
            return key.classID >= 0 ? gameObject->QueryComponent(key.classID) : nullptr;
    }
}

bool CurveBinder::BindCurve(const CurveID& key, Transform& root, BoundCurve& bound)
{
    // Reset first, so that a failed binding leaves an unbound record, which SetFloatValue refuses,
    // and not the target of an earlier one.
    bound.targetInstanceID = 0;
    bound.target = 0;
    bound.kind = kUnbound;
    bound.targetObject = nullptr;
    Transform* transform = nullptr;
    Object* object = FindTargetObject(key, root, transform);
    uintptr_t target = 0;
    int kind = kUnbound;
    if (object == nullptr || !CalculateTarget(key.classID, *object, key.attribute, target, kind))
        return false;
    bound.targetInstanceID = object->GetInstanceID();
    bound.target = target;
    bound.kind = kind;
    bound.targetObject = object;
    return true;
}

void CurveBinder::BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<BoundCurve>& boundCurves,
                             std::vector<Transform*>& affectedTransforms, int& transformChangeMask)
{
    // resize leaves the records already there in place, which is what preserves their stateMask.
    boundCurves.resize(lookup.size());
    affectedTransforms.clear();
    transformChangeMask = 0;
    curvebinder::ClearMarks(root);
    for (const auto& entry : lookup)
    {
        const CurveID& key = entry.first;
        // The map iterates in no useful order; the stored index puts each result in the slot that
        // Insert handed out.
        BoundCurve& bound = boundCurves[entry.second];
        // BindCurve comes first in the condition so that it runs for every key; only bound
        // transform keys go on to the marking below.
        if (!BindCurve(key, root, bound) || key.classID != kTransformClassID)
            continue;
        Transform* transform = static_cast<Transform*>(static_cast<Component*>(bound.targetObject));
        transform->SetTemporaryMarker(true);
        switch (bound.GetKind())
        {
            case kBindTransformPosition: transformChangeMask |= kCurveChangesPosition; break;
            case kBindTransformRotation: transformChangeMask |= kCurveChangesRotation; break;
            case kBindTransformScale: transformChangeMask |= kCurveChangesScale; break;
            // A transform key bound to an ordinary field still marks its transform but adds no
            // change bit.
            default: break;
        }
    }
    // Has to wait for the end of the loop: which marked transforms are topmost is known only once
    // all keys are bound.
    curvebinder::CollectMarked(root, affectedTransforms);
}

bool CurveBinder::SetFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.GetKind())
    {
        // Field kinds write straight to the stored address with no check, so the bound object must
        // still exist and the record must have been bound successfully.
        case kBindFloat:
            *reinterpret_cast<float*>(bound.target) = value;
            return true;
        // Stores exactly 0 or 1 in one byte, for bool fields and flagged UInt8 fields alike.
        case kBindFloatToBool:
            *reinterpret_cast<UInt8*>(bound.target) = curvebinder::IsOn(value) ? 1 : 0;
            return true;
        case kBindBlendShape:
            if (bound.targetObject == nullptr)
                return false;
            GetMeshServices().SetBlendShapeWeight(*static_cast<Component*>(bound.targetObject),
                                                  bound.GetBlendShapeChannel(), value);
            return true;
        case kBindGameObjectActive:
        {
            GameObject* gameObject = static_cast<GameObject*>(bound.targetObject);
            if (gameObject == nullptr)
                return false;
            if (curvebinder::IsOn(value))
                gameObject->Activate();
            else
                gameObject->Deactivate(0);
            return true;
        }
        case kBindMaterialFloat:
        case kBindMaterialColor:
        case kBindMaterialScaleOffset:
        {
            if (bound.targetObject == nullptr)
                return false;
            MeshServices& services = GetMeshServices();
            Component& renderer = *static_cast<Component*>(bound.targetObject);
            const int count = services.GetMaterialCount(renderer);
            // With two materials, slots 0 and 1 pass and 2 is refused. The count is tested for
            // being positive first, since a negative one would become a huge unsigned limit.
            if (count <= 0 || bound.target >= static_cast<uintptr_t>(count))
                return false;
            // Fetched at each write: the record holds only the slot, so it keeps no pointer to a
            // material.
            Object* material = services.GetInstantiatedMaterial(renderer, static_cast<int>(bound.target));
            if (material == nullptr)
                return false;
            if (bound.GetKind() == kBindMaterialFloat)
                services.SetMaterialFloat(*material, bound.GetPropertyID(), value);
            else if (bound.GetKind() == kBindMaterialColor)
                services.SetMaterialColorComponent(*material, bound.GetPropertyID(), bound.GetComponent(), value);
            else
                services.SetMaterialTextureScaleOffsetComponent(*material, bound.GetPropertyID(), bound.GetComponent(),
                                                               value);
            return true;
        }
        // Unbound, transform and PPtr kinds end here. A position, rotation or scale takes several
        // floats, so the caller has to write those through target itself.
        default:
            return false;
    }
}

void CurveBinder::NotifyAfterWrite(const BoundCurve& bound)
{
    const int kind = bound.GetKind();
    // Only these kinds change memory without calling anything on the object or a service, so only
    // they need the notice.
    if ((kind == kBindFloat || kind == kBindFloatToBool) && bound.targetObject != nullptr)
        bound.targetObject->PostLoad(kAnimationWriteLoadMode);
}

namespace curvebinder
{
CurveBinder* s_Binder = nullptr;

void CreateBinder()
{
    // GetCurveBinder may have made the binder before initialization runs; the test keeps that one
    // and its cached trees.
    if (s_Binder == nullptr)
        s_Binder = new CurveBinder();
}

// Frees the cached type trees while the memory manager still runs.
void DestroyBinder()
{
    delete s_Binder;
    // Cleared so that a later GetCurveBinder makes a new binder instead of returning the deleted
    // one.
    s_Binder = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterBinder(&CreateBinder, &DestroyBinder, 0);
} // namespace curvebinder

void CurveBinder::NotifyAfterWrites(const BoundCurve* curves, size_t count)
{
    // Field curves on A, A, B, A give three notices, with A told twice, so curves grouped by
    // object cost the fewest. Curves of other kinds in between are skipped and do not end a run.
    Object* last = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const int kind = curves[i].GetKind();
        if (kind != kBindFloat && kind != kBindFloatToBool)
            continue;
        if (curves[i].targetObject != last)
        {
            last = curves[i].targetObject;
            NotifyAfterWrite(curves[i]);
        }
    }
}

// Creates the binder if it is missing, so callers need not wait for runtime initialization.
CurveBinder& GetCurveBinder()
{
    if (curvebinder::s_Binder == nullptr)
        curvebinder::CreateBinder();
    return *curvebinder::s_Binder;
}
