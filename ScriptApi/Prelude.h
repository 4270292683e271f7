#pragma once
// What game code writes most, in one include: the script declaration, boxes, the engine API's common classes and a
// literal for managed strings. In a game file: `using namespace VelmoEngine::prelude;` inside its own namespace.
#include <cstddef>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace VelmoEngine::prelude {
using managed::Box;
using managed::IEnumerator;
using managed::New;
using managed::Ref;
using managed::String;
using managed::Unbox;
using VelmoEngine::Component;
using VelmoEngine::Debug;
using VelmoEngine::GameObject;
using VelmoEngine::MonoBehaviour;
using VelmoEngine::WaitForSeconds;

// "TakeDamage"_s: a managed string.
inline Ref<String> operator""_s(const char* text, size_t length)
{
    return String::FromUtf8(std::string_view(text, length));
}
} // namespace VelmoEngine::prelude
