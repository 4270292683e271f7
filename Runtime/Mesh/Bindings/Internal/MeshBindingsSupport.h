#pragma once
// Helpers the mesh module's binding files share (not for other folders).
#include <cstddef>
#include "Platform/Managed/Array.h"
#include "ScriptApi/Core/Object.h"

namespace meshbindings
{
// The elements of a managed value array argument: (null, 0) for null. An
// array of another element size raises ArgumentException.
template<class T>
struct ArrayView
{
    const T* data = nullptr;
    size_t count = 0;
};
void RaiseWrongArrayElement();

template<class T>
ArrayView<T> ValueArrayArgument(managed::Object* value)
{
    ArrayView<T> view;
    if (value == nullptr)
        return view;
    auto* array = dynamic_cast<managed::ArrayBase*>(value);
    if (array == nullptr || array->HoldsReferences() || array->GetElementSize() != sizeof(T))
        RaiseWrongArrayElement();
    view.data = static_cast<const T*>(array->GetData());
    view.count = size_t(array->GetLength());
    return view;
}

// The managed object's instance identifier, without a liveness check (0 for
// null or a managed object that is no engine handle).
inline int ReferenceArgument(managed::Object* value)
{
    auto* handle = dynamic_cast<VelmoEngine::Object*>(value);
    return handle != nullptr ? handle->m_InstanceID : 0;
}

// The parts of RegisterMeshScriptBindings, each beside its calls.
void RegisterMeshCalls();
void RegisterRendererCalls();
void RegisterSkinnedMeshRendererCalls();
} // namespace meshbindings
