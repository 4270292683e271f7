/*
 * Keeps the state shared by the Singleton<T> instantiations: a list of reset functions, which
 * ResetAll runs in the order they were added, and the list of names that EnsureInstance must not
 * create on demand.
 */
#include "Game/Core/Singleton.h"

#include "Game/Core/GameStrings.h"

#include <string>
#include <vector>

namespace Game {

namespace {
std::vector<SingletonSupport::ResetFunction>& SingletonResets()
{
    // A function-local static is built on the first call, so a reset can be added during static
    // initialisation too.
    static std::vector<SingletonSupport::ResetFunction> s_Resets;
    return s_Resets;
}
} // namespace

void SingletonSupport::AddReset(ResetFunction reset)
{
    // Duplicates are not filtered; the once-only guard is the caller's, in TrackStatics.
    SingletonResets().push_back(reset);
}

void SingletonSupport::ResetAll()
{
    for (ResetFunction reset : SingletonResets())
        reset();
}

const managed::Ref<SingletonSupport::NameList>& SingletonSupport::GetNoAutoCreateList()
{
    if (!NoAutoCreateList)
    {
        NoAutoCreateList = managed::New<NameList>();
        NoAutoCreateList->Add(managed::String::FromUtf8(GameStrings::kSfxManagerName));
    }
    return NoAutoCreateList;
}

bool SingletonSupport::IsNoAutoCreate(managed::Ref<managed::String> name)
{
    if (!name)
        return false;
    const managed::Ref<NameList>& list = GetNoAutoCreateList();
    for (int32_t i = 0; i < list->GetCount(); ++i)
    {
        // Compares the characters, since the caller's name is a separately made string.
        const managed::Ref<managed::String>& entry = (*list)[i];
        if (entry && entry->GetChars() == name->GetChars())
            return true;
    }
    return false;
}

void SingletonSupport::LogNotMade(const managed::Ref<managed::String>& name)
{
    std::string text(GameStrings::kSingletonNotMadePrefix);
    text += name ? name->ToUtf8() : std::string();
    text += GameStrings::kSingletonNotMadeSuffix;
    VelmoEngine::Debug::LogError(text);
}

} // namespace Game
