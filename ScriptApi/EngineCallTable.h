#pragma once

// The engine-call tables. Every managed class with engine calls has one table beside it (GameObjectCalls.h, ...):
// a list macro whose rows name each call once, as class, member and C++ signature:
//     #define VELMO_GAMEOBJECT_CALLS(CALL, LATER)
//         CALL(GameObject, get_layer, int32_t(Obj* self))
//         LATER(GameObject, SampleAnimation, void(Obj* self, Obj* animation, float time))
// VELMO_DECLARE_ENGINE_CALLS(VELMO_GAMEOBJECT_CALLS, kGameObjectCalls) then makes, in VelmoEngine::EngineCall:
//   - GameObject_get_layer: the managed stub, an InternalCall of the row's signature bound by the name
//     "VelmoEngine.GameObject::get_layer"; the API calls it: EngineCall::GameObject_get_layer(this).
//   - kGameObjectCalls: the table's rows (name, signature, whether a later module binds it) for the registration
//     test, and kGameObjectCallsTable, which lists the table among every table (GetEngineCallRows) by itself.
// The engine (and a test's fake engine) registers a function for a row with RegisterEngineCall(row, &function),
// which accepts only a function of the row's signature. LATER rows are calls a later module registers: this
// build's engine leaves them missing. The member `ctor` names the constructor ".ctor".
//
// Signatures follow the binding conventions (Runtime/Mono/Bindings/BindingConventions.h): receivers, engine
// objects, type objects and other managed arguments are borrowed Obj*; strings const String* (null reads as "");
// object, array and string results owning Refs; enumerations int32_t; value types as pointers to the API's own
// records (ScriptApi/Math/MathTypes.h), const for ref arguments, non-const for out results.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/InternalCall.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace VelmoEngine::EngineCall {

using managed::Ref;
using managed::String;
using Obj = managed::Object;

struct CallRow
{
    const char* name;
    const std::type_info* signature;
    bool boundLater;  // registered by a later module, missing in this build
};

// One table in the list of every table. Each table's declaration makes one (an inline variable: one per program
// however many files include the table) and it links itself in at start-up, so no list of tables is kept by hand.
// A table whose header no file of the program includes is not listed, and has no stub the program could call.
class CallTable
{
public:
    explicit CallTable(std::span<const CallRow> rows) noexcept;

private:
    friend std::span<const CallRow> GetEngineCallRows();
    std::span<const CallRow> m_Rows;
    const CallTable* m_Next = nullptr;
};

// Every row of every table in the program, ordered by name. Not before main (tables list themselves at start-up).
std::span<const CallRow> GetEngineCallRows();

// The rows whose registration does not match them, one text each, naming the row: "<name>: not registered",
// "<name>: registered as 'S' but its row says 'R'", "<name>: registered, but its row is left to a later module".
// Empty when every row matches.
std::vector<std::string> FindUnmatchedRegistrations(std::span<const CallRow> rows);

// Registers function for the row's call; a function of another signature does not compile.
template <class Signature>
void RegisterEngineCall(const managed::InternalCall<Signature>& call, std::type_identity_t<Signature>* function)
{
    managed::RegisterInternalCall<Signature>(call.GetName(), function);
}

// True when function fits the row's call (for compile-time checks of bindings).
template <auto& Call, auto Function>
concept RegistrableFor = requires { RegisterEngineCall(Call, Function); };

namespace detail {
// "VelmoEngine.<Class>::<member>" with the member ctor written ".ctor".
template <size_t N>
struct CallName
{
    char text[N + 1] = {};
    constexpr CallName(const char (&name)[N])
    {
        constexpr char kCtor[] = "::ctor";
        constexpr size_t kCtorLength = sizeof(kCtor) - 1;
        bool isCtor = N > kCtorLength;
        for (size_t i = 0; isCtor && i < kCtorLength; ++i)
            isCtor = name[N - 1 - kCtorLength + i] == kCtor[i];
        size_t out = 0;
        for (size_t i = 0; i < N; ++i)
        {
            if (isCtor && i == N - 1 - 4)
                text[out++] = '.';
            text[out++] = name[i];
        }
    }
};
} // namespace detail

} // namespace VelmoEngine::EngineCall

#define VELMO_ENGINE_CALL_STUB(Class, member, ...)                                                                  \
    inline constexpr ::VelmoEngine::EngineCall::detail::CallName Class##_##member##_Name{                           \
        "VelmoEngine." #Class "::" #member};                                                                        \
    inline constinit ::managed::InternalCall<__VA_ARGS__> Class##_##member{Class##_##member##_Name.text};
#define VELMO_ENGINE_CALL_ROW(Class, member, ...) {Class##_##member##_Name.text, &typeid(__VA_ARGS__), false},
#define VELMO_ENGINE_CALL_LATER_ROW(Class, member, ...) {Class##_##member##_Name.text, &typeid(__VA_ARGS__), true},

// The stubs and the row list of one table (see above).
#define VELMO_DECLARE_ENGINE_CALLS(TABLE, rows)                                                                     \
    namespace VelmoEngine::EngineCall {                                                                             \
    TABLE(VELMO_ENGINE_CALL_STUB, VELMO_ENGINE_CALL_STUB)                                                           \
    inline const CallRow rows[] = {TABLE(VELMO_ENGINE_CALL_ROW, VELMO_ENGINE_CALL_LATER_ROW)};                      \
    inline const CallTable rows##Table{rows};                                                                       \
    }
