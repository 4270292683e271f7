#include "Runtime/Animation/CurveBinder.h"
#include <cstring>
#include "Runtime/Core/Transfer/TypeTree.h"

UInt32 ComputeCurveELFHash(const char* text)
{
    UInt32 h = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
    {
        h = (h << 4) + static_cast<UInt32>(static_cast<SInt32>(static_cast<int8_t>(*p)));
        const UInt32 g = h & 0xF0000000u;
        h ^= g;
        h ^= g >> 24;
    }
    return h;
}

void CurveID::CalculateHash()
{
    hash = ComputeCurveELFHash(path) ^ 4u ^ ComputeCurveELFHash(attribute);
    if (hash < 2)
        hash = 2;
}

bool CurveID::operator==(const CurveID& other) const
{
    return hash == other.hash && classID == other.classID && script == other.script &&
           std::strcmp(path, other.path) == 0 && std::strcmp(attribute, other.attribute) == 0;
}

void CurveIDLookup::Init()
{
    m_Keys.clear();
    m_Keys.reserve(kInitialKeys);
}

int CurveIDLookup::Insert(const CurveID& key)
{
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

void CurveBinder::BindCurves(const CurveIDLookup& lookup, Transform&, std::vector<BoundCurve>& boundCurves,
                             std::vector<Transform*>& affectedTransforms, int& transformChangeMask)
{
    boundCurves.resize(lookup.size());
    affectedTransforms.clear();
    transformChangeMask = 0;
}

bool CurveBinder::BindCurve(const CurveID&, Transform&, BoundCurve&) { return false; }

bool CurveBinder::CalculateTarget(int, Object&, const char*, uintptr_t& target, int& kind)
{
    target = 0;
    kind = kUnbound;
    return false;
}

bool CurveBinder::SetFloatValue(const BoundCurve&, float) { return false; }

void CurveBinder::NotifyAfterWrite(const BoundCurve&) {}

CurveBinder& GetCurveBinder()
{
    static CurveBinder binder;
    return binder;
}
