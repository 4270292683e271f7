#pragma once
// Gives the content builder the text backends of class T: its field list
// (the member template Transfer) run by JsonTransferReader and
// JsonTransferWriter. The Transfer definition must be visible where this is
// instantiated.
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

// The engine's own classes (EngineContentClasses.cpp), then the modules';
// StartContentBuilderEngine runs it.
void RegisterEngineContentClasses();
// Each module's Register<Name>ContentClasses, in module order. Defined by the
// build's generated content list (library VelmoContentModules, which
// VelmoContentBuilder links; VelmoTestContentModules adds the test modules).
void RegisterModuleContentClasses();
