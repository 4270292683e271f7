/*
 * Declares the pooled list's classes to the managed runtime. DeclareBetterLists asks the header's
 * template for one instance per element type, and each instance not yet declared first passes
 * through DeclareBetterListDefinitions, so the generic definitions exist before anything refers to
 * them by name.
 */
#include "Game/Sprites/Kit/BetterList.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"

#include <mutex>

namespace Game {

namespace {
// Stand for the generic definitions, found by name; only their instances are made.
struct BetterListDefinition : managed::Object
{
};
struct BetterListEnumeratorDefinition : managed::Object
{
};
struct BetterListCompareFuncDefinition : managed::MulticastDelegate
{
};
} // namespace

namespace detail {
void DeclareBetterListDefinitions(managed::Image& image)
{
    static std::once_flag once;
    // One flag serves the whole process: the first caller's image receives the definitions, and
    // later calls do nothing, even with another image.
    std::call_once(once, [&image] {
        // Comes first because the comparison definition below takes MulticastDelegate as its
        // parent.
        managed::RegisterDelegateClasses();
        managed::ClassBuilder<BetterListDefinition>(image, kSpritesNamespace, "BetterList`1", managed::kClassAbstract);
        managed::ClassBuilder<BetterListEnumeratorDefinition>(image, kSpritesNamespace, "BetterListEnumerator`1",
                                                              managed::kClassAbstract);
        managed::ClassBuilder<BetterListCompareFuncDefinition>(image, kSpritesNamespace, "BetterList`1+CompareFunc",
                                                               managed::kClassAbstract)
            .Parent<managed::MulticastDelegate>();
    });
}
} // namespace detail

void DeclareBetterLists(managed::Image& image)
{
    DeclareBetterList<VelmoEngine::Vector3>(image);
    DeclareBetterList<VelmoEngine::Vector2>(image);
    DeclareBetterList<VelmoEngine::Color>(image);
    DeclareBetterList<VelmoEngine::Vector4>(image);
}

} // namespace Game
