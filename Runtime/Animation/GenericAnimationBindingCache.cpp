#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include <cstring>
#include "Runtime/Core/Utilities/CRC32.h"

UInt32 AppendAnimationHash(UInt32 runningCRC, const char* text)
{
    return ComputeCRC32(runningCRC, text, std::strlen(text));
}

UInt32 ComputeAnimationHash(const char* text) { return CRC32Final(AppendAnimationHash(CRC32Init, text)); }

const FieldBindingEntry* FieldBindingTable::Find(UInt32) const { return nullptr; }

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(ComputeAnimationHash("m_IsActive")) {}

GenericAnimationBindingCache::~GenericAnimationBindingCache() {}

void GenericAnimationBindingCache::RegisterIAnimationBinding(int, int customType, IAnimationBinding* binding)
{
    if (customType >= 0 && customType < kCustomSlots)
        m_CustomBindings[customType] = binding;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kCustomSlots ? m_CustomBindings[customType] : nullptr;
}

int GenericAnimationBindingCache::BindGeneric(const GenericBinding&, Transform&, BoundProperty&)
{
    return kAnimationBindingUnbound;
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding&, Transform&, BoundProperty&)
{
    return kAnimationBindingUnbound;
}

void GenericAnimationBindingCache::ClearScriptTables() {}

const FieldBindingTable* GenericAnimationBindingCache::GetClassTable(int) const { return nullptr; }
const FieldBindingTable* GenericAnimationBindingCache::GetScriptTable(ScriptingClass*) const { return nullptr; }

namespace
{
GenericAnimationBindingCache* s_GenericAnimationBindingCache = nullptr;
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    if (s_GenericAnimationBindingCache == nullptr)
        CreateGenericAnimationBindingCache();
    return *s_GenericAnimationBindingCache;
}

void CreateGenericAnimationBindingCache()
{
    if (s_GenericAnimationBindingCache == nullptr)
        s_GenericAnimationBindingCache = new GenericAnimationBindingCache();
}

void DestroyGenericAnimationBindingCache()
{
    delete s_GenericAnimationBindingCache;
    s_GenericAnimationBindingCache = nullptr;
}

float GetBoundFloat(const BoundProperty&) { return 0.0f; }
void SetBoundFloat(const BoundProperty&, float) {}
SInt32 GetBoundObjectReference(const BoundProperty&) { return 0; }
void SetBoundObjectReference(const BoundProperty&, SInt32) {}
bool IsFieldBinding(const BoundProperty& bound) { return bound.kind == kBoundFloat || bound.kind == kBoundBool; }
void NotifyBoundObjectChanged(Object*) {}
