#pragma once
// Gives the content builder the text backends of class T: its field list
// (the member template Transfer) run by JsonTransferReader and
// JsonTransferWriter. The Transfer definition must be visible where this is
// instantiated.
#include <memory>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/JsonTransferWriter.h"

template<class T>
void RegisterContentClass()
{
    RegisterContentClassFunctions(
        T::kClassID, [](Object& object, JsonTransferReader& reader) { static_cast<T&>(object).Transfer(reader); },
        [](Object& object, JsonTransferWriter& writer) { static_cast<T&>(object).Transfer(writer); });
}

struct ContentObjectDeleter
{
    void operator()(Object* object) const { DeleteObject(object); }
};
template<class T> using ContentScratchObject = std::unique_ptr<T, ContentObjectDeleter>;

// A fresh, reset object of class T to read into and compare, deleted with the pointer (null when the class
// cannot be made or makes something else).
template<class T> ContentScratchObject<T> ProduceContentScratchObject()
{
    Object* produced = ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    T* object = dynamic_cast<T*>(produced);
    if (object == nullptr)
    {
        if (produced != nullptr)
            DeleteObject(produced);
        return nullptr;
    }
    object->Reset();
    return ContentScratchObject<T>(object);
}

// The engine's own classes (EngineContentClasses.cpp), then the modules';
// StartContentBuilderEngine runs it.
void RegisterEngineContentClasses();
// Each module's Register<Name>ContentClasses, in module order. Defined by the
// build's generated content list (library VelmoContentModules, which
// VelmoContentBuilder links; VelmoTestContentModules adds the test modules).
void RegisterModuleContentClasses();
