#pragma once
// Binding of the Animation component's curves: the curves of all its clips
// gathered into one lookup of distinct keys (path, class, attribute, script)
// with dense indexes, each resolved against the component's hierarchy into a
// BoundCurve that sampling writes through without further lookups. One
// binder exists for the engine; it keeps, per class of the objects met, the
// type tree it finds fields in. Main thread only.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class Transform;
class TypeTree;
class MonoScript;

// The legacy key hash of a text: bytes taken as signed.
UInt32 ComputeCurveELFHash(const char* text);

// One distinct curve target. Texts are not owned: the clips that list the
// curves keep them alive while the lookup lives.
struct CurveID
{
    const char* path = "";      // "" for the root itself; names joined by "/"
    int classID = -1;
    const char* attribute = "";
    MonoScript* script = nullptr; // the script for class 114, else null
    UInt32 hash = 0;            // CalculateHash; at least 2 for a real key

    CurveID() = default;
    CurveID(const char* path_, int classID_, const char* attribute_, MonoScript* script_, UInt32 hash_)
        : path(path_), classID(classID_), attribute(attribute_), script(script_), hash(hash_)
    {
    }

    // E(path) ^ 4 ^ E(attribute), raised to 2 when 0 or 1; class and script stay out.
    void CalculateHash();
    bool operator==(const CurveID& other) const;
};

struct CurveIDHasher
{
    size_t operator()(const CurveID& key) const { return key.hash; }
};

// The distinct keys of one rebinding with their indexes, dense and in
// first-insertion order.
class CurveIDLookup
{
public:
    typedef std::unordered_map<CurveID, int, CurveIDHasher> Map;
    static constexpr int kInitialKeys = 1024;

    CurveIDLookup() { Init(); }
    // Empties the lookup and sizes it for kInitialKeys keys.
    void Init();
    // The index of an equal key, else the new key's (the count before it).
    // The key's hash must be calculated.
    int Insert(const CurveID& key);
    // The key's index, or -1.
    int Find(const CurveID& key) const;
    int size() const { return static_cast<int>(m_Keys.size()); }
    Map::const_iterator begin() const { return m_Keys.begin(); }
    Map::const_iterator end() const { return m_Keys.end(); }

private:
    Map m_Keys;
};

// Value kinds of a BoundCurve (the low four bits of kind).
enum BoundCurveKind
{
    kUnbound = 0,
    kBindTransformPosition = 1,  // 3 floats
    kBindTransformRotation = 2,  // quaternion
    kBindTransformScale = 3,     // 3 floats
    kBindFloat = 5,              // float field
    kBindFloatToBool = 6,        // bool field, or UInt8 flagged as boolean
    kBindBlendShape = 7,         // kind >> 4: the channel index
    kBindGameObjectActive = 8,
    kBindMaterialPPtr = 9,       // PPtr<Material> field
    kBindSpritePPtr = 10,        // PPtr<Sprite> field
    kBindMaterialFloat = 11,     // target: the material slot
    kBindMaterialColor = 12,     // colour or vector component
    kBindMaterialScaleOffset = 13, // texture scale (0, 1) or offset (2, 3)
};
constexpr int kBoundCurveKindMask = 0xF;
// Kinds 11 to 13: bits 4-27 the interned property ID, bits 28-29 the component.
constexpr int kBoundCurvePropertyShift = 4;
constexpr int kBoundCurvePropertyMask = 0x00FFFFFF;
constexpr int kBoundCurveComponentShift = 28;

inline int MakeMaterialCurveKind(int kind, int propertyID, int component)
{
    return kind | ((propertyID & kBoundCurvePropertyMask) << kBoundCurvePropertyShift) |
           ((component & 3) << kBoundCurveComponentShift);
}

// One key resolved: where sampling writes and how.
struct BoundCurve
{
    SInt32 targetInstanceID = 0; // of targetObject
    uintptr_t target = 0;        // address of the value, or a word (material slot)
    SInt32 kind = kUnbound;      // BoundCurveKind in the low bits, more above for 7 and 11-13
    UInt32 stateMask = 0;        // the Animation component's own; the binder leaves it
    Object* targetObject = nullptr;

    int GetKind() const { return kind & kBoundCurveKindMask; }
    int GetBlendShapeChannel() const { return kind >> 4; }
    int GetPropertyID() const { return (kind >> kBoundCurvePropertyShift) & kBoundCurvePropertyMask; }
    int GetComponent() const { return (kind >> kBoundCurveComponentShift) & 3; }
};

// Bits of the transform change mask that BindCurves reports.
enum
{
    kCurveChangesPosition = 1,
    kCurveChangesRotation = 2,
    kCurveChangesScale = 8,
};

class CurveBinder
{
public:
    CurveBinder() = default;
    ~CurveBinder(); // frees the cached type trees
    CurveBinder(const CurveBinder&) = delete;
    CurveBinder& operator=(const CurveBinder&) = delete;

    // Resolves every key of lookup below root into boundCurves[index]
    // (sized to the key count; each record's stateMask kept), marks the
    // animated transforms and lists the topmost of them in affectedTransforms
    // (depth first); transformChangeMask gets the kCurveChanges* bits.
    void BindCurves(const CurveIDLookup& lookup, Transform& root, std::vector<BoundCurve>& boundCurves,
                    std::vector<Transform*>& affectedTransforms, int& transformChangeMask);
    // One key into one record (stateMask kept); false when unbound.
    bool BindCurve(const CurveID& key, Transform& root, BoundCurve& bound);
    // The value of attribute on object (of classID): target and kind, or false (both zero).
    bool CalculateTarget(int classID, Object& object, const char* attribute, uintptr_t& target, int& kind);

    // Writes value through kinds 5 to 8 and 11 to 13; false for other kinds,
    // a material slot past the renderer's materials or a missing material.
    static bool SetFloatValue(const BoundCurve& bound, float value);
    // Kinds 5 and 6: the target object hears that animation wrote its fields.
    static void NotifyAfterWrite(const BoundCurve& bound);
    // After writing curves in order: one notice per run of consecutive field
    // curves (kinds 5 and 6) on the same object.
    static void NotifyAfterWrites(const BoundCurve* curves, size_t count);

    // The number of class type trees kept (for tests).
    int GetCachedTypeTreeCount() const { return static_cast<int>(m_TypeTrees.size()); }

private:
    const TypeTree* GetTypeTree(int classID, Object& object);
    bool CalculateFieldTarget(int classID, Object& object, const char* attribute, uintptr_t& target, int& kind);
    Object* FindTargetObject(const CurveID& key, Transform& root, Transform*& transform);

    std::unordered_map<int, TypeTree*> m_TypeTrees;
};

CurveBinder& GetCurveBinder();
