/*
 * Steps through one download of the wave data as an enumerator: the first MoveNext builds the
 * address and starts the web request, the second hands the answer to the manager's ParseData. A
 * missing address or a failed request leads to ReadOwnData, which parses the manager's own text
 * asset instead. The state field carries the position between the two calls, and a step that
 * parses data also stops the manager's download timer.
 */
#include "Game/Combat/Enemies/WaveDataDownload.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/JsonNumbers.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

managed::Ref<managed::String> WaveText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

} // namespace

WaveDataDownload::WaveDataDownload(managed::Ref<managed::String> dataName, managed::Ref<EnemyManager> manager)
    : name(std::move(dataName)), owner(std::move(manager))
{
}

WaveDataDownload::~WaveDataDownload() = default;

managed::Ref<managed::String> WaveDataDownload::Address(const managed::Ref<managed::String>& dataName)
{
    const managed::Ref<VelmoEngine::TextAsset> settings = managed::As<VelmoEngine::TextAsset>(
        VelmoEngine::Resources::Load(WaveText(GameStrings::kServicesResource)));
    std::string error;
    JsonNumbers::Reader reader(std::string(GameStrings::kServicesResource), error);
    managed::Ref<managed::Object> root;
    managed::Ref<managed::Hashtable> table;
    managed::Ref<managed::Hashtable> address;
    managed::Ref<managed::String> prefix;
    managed::Ref<managed::String> suffix;
    // The && chain stops at its first failed lookup, since each step needs the table found by the
    // one before it. Control then drops to the log line and the null result, which MoveNext takes
    // as the sign to use the manager's own data.
    if (!settings)
        reader.Fail({}, GameStrings::kJsonMissing);
    else if (reader.Parse(settings->get_text() ? settings->get_text()->ToUtf8() : std::string(), root) &&
             reader.Table(root, {}, table) && reader.Table(table, CombatStrings::kWaveServicesKey, {}, address) &&
             reader.Text(address, GameStrings::kServicesKeyPrefix, CombatStrings::kWaveServicesKey, prefix) &&
             reader.Text(address, GameStrings::kServicesKeySuffix, CombatStrings::kWaveServicesKey, suffix))
        return prefix + (dataName ? dataName : WaveText("")) + suffix;
    Debug::LogError(error + std::string(CombatStrings::kWaveNoAddress));
    return nullptr;
}

bool WaveDataDownload::MoveNext()
{
    const int32_t was = state;
    // Finished is set up front, so every return leaves the enumerator ended unless the request
    // branch sets kWaiting. After Dispose the saved state is -1, which matches neither branch, and
    // the call returns false.
    state = kFinished;
    if (was == kNotStarted)
    {
        const managed::Ref<managed::String> address = Address(name);
        if (!address)
        {
            ReadOwnData();
            return false;
        }
        request = VelmoEngine::WWW::Create(address);
        current = request;
        state = kWaiting;
        return true;
    }
    if (was != kWaiting || !owner)
        return false;
    // A late answer is dropped whole once the manager has given up: nothing is parsed and the
    // timer is left alone.
    if (owner->downloadAbandoned)
        return false;
    const managed::Ref<managed::String> failure = request ? request->get_error() : WaveText("no request");
    // A null or empty error text counts as success. With no request at all, the fixed text "no
    // request" forces the fallback.
    if (!failure || failure->GetChars().empty())
    {
        const managed::Ref<managed::String> text = request->get_text();
        Debug::Log(std::string(CombatStrings::kWaveDownloadedPrefix) + (text ? text->ToUtf8() : std::string()));
        owner->ParseData(text);
        if (IsSome(owner->downloadTimer))
            owner->downloadTimer->Stop();
        return false;
    }
    ReadOwnData();
    return false;
}

void WaveDataDownload::ReadOwnData()
{
    if (!owner)
        return;
    // Without a text asset ParseData still runs, with null.
    owner->ParseData(IsSome(owner->enemyData) ? owner->enemyData->get_text() : nullptr);
    if (IsSome(owner->downloadTimer))
        owner->downloadTimer->Stop();
}

void WaveDataDownload::Reset()
{
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

} // namespace Game
