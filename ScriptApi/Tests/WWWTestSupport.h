/*
 * Stands in for the native side of WWW so that tests can run requests without a network. The
 * FakeWWWEngine constructor registers the handlers; InitWWW stores the address of a heap record in
 * the WWW's m_Ptr, the getters follow that pointer back through Of, and DestroyWWW clears it but
 * keeps the record for inspection. The handlers capture nothing, so those that need the engine
 * object reach it through Current, which holds a single instance at a time.
 */
#pragma once

// Fakes of the WWW engine calls and of the integer random range for the WWW and WWWForm tests: each download the
// fake InitWWW makes records what it was given; its done flag, headers and bytes are the test's to set.

#include "ScriptApi/Tests/FakeEngine.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WWWCalls.h"
#include "ScriptApi/Math/RandomCalls.h"

#include "Platform/Managed/GC.h"

#include <memory>
#include <string>
#include <vector>

namespace VelmoEngine::Tests {

// Outlives the handle that points to it: DestroyWWW counts the release here, and the record stays
// until the fake engine itself goes.
struct FakeDownload
{
    std::string url;
    bool hasBody = false;
    std::vector<uint8_t> body;
    bool hasHeaders = false;
    std::vector<std::string> headers;  // flattened, as given
    bool done = false;
    std::string responseHeaders;
    std::vector<uint8_t> bytes;
    int destroyCalls = 0;
    bool cancelled = false;
};

struct FakeWWWEngine
{
    // Held by unique_ptr so that a record keeps its address when the vector grows; a WWW's m_Ptr
    // points straight at it.
    std::vector<std::unique_ptr<FakeDownload>> downloads;
    std::vector<int32_t> randomValues;  // what Random.Range(int, int) answers, in turn
    size_t nextRandom = 0;

    FakeWWWEngine()
    {
        Current() = this;
        namespace ec = EngineCall;
        ec::RegisterEngineCall(ec::WWW_InitWWW, &InitWWW);
        ec::RegisterEngineCall(ec::WWW_DestroyWWW, &DestroyWWW);
        ec::RegisterEngineCall(ec::WWW_get_isDone, [](managed::Object* self) { return Of(self).done; });
        ec::RegisterEngineCall(ec::WWW_get_responseHeadersString, [](managed::Object* self) {
            return managed::String::FromUtf8(Of(self).responseHeaders);
        });
        ec::RegisterEngineCall(ec::WWW_get_bytes, [](managed::Object* self) {
            return managed::Array<uint8_t>::Create(std::span<const uint8_t>(Of(self).bytes));
        });
        ec::RegisterEngineCall(ec::Random_RandomRangeInt, [](int32_t min, int32_t max) {
            FakeWWWEngine& engine = *Current();
            EXPECT_EQ(min, 48);
            EXPECT_EQ(max, 110);
            // Without scripted values the lower bound comes back, so a form's boundary becomes
            // forty '0' characters. With values, the list starts again from its beginning once
            // used up.
            if (engine.randomValues.empty())
                return min;
            return engine.randomValues[engine.nextRandom++ % engine.randomValues.size()];
        });
    }
    // Handles the test dropped finalize before their downloads go.
    ~FakeWWWEngine()
    {
        // Must run while Current and the records still exist, because a finalizer that reaches
        // DestroyWWW writes to a record.
        managed::RunPendingFinalizers();
        Current() = nullptr;
    }

    static FakeWWWEngine*& Current()
    {
        static FakeWWWEngine* s_Current = nullptr;
        return s_Current;
    }
    static FakeDownload& Of(managed::Object* self)
    {
        WWW* www = dynamic_cast<WWW*>(self);
        if (!www || !www->m_Ptr)
            managed::Raise(managed::New<managed::NullReferenceException>("WWW class has already been disposed."));
        return *static_cast<FakeDownload*>(www->m_Ptr);
    }

private:
    // A dynamic_cast of a null argument gives null, so a null body leaves hasBody false, while an
    // empty array sets it to true.
    static void InitWWW(managed::Object* self, const managed::String* url, managed::Object* postData,
                        managed::Object* headers)
    {
        auto download = std::make_unique<FakeDownload>();
        download->url = url ? url->ToUtf8() : "";
        if (auto* body = dynamic_cast<managed::Array<uint8_t>*>(postData))
        {
            download->hasBody = true;
            download->body.assign(body->begin(), body->end());
        }
        if (auto* flat = dynamic_cast<managed::Array<managed::Ref<managed::String>>*>(headers))
        {
            download->hasHeaders = true;
            for (const auto& text : *flat)
                download->headers.push_back(text ? text->ToUtf8() : "<null>");
        }
        // The address is taken before the move below, which leaves download empty.
        dynamic_cast<WWW&>(*self).m_Ptr = download.get();
        Current()->downloads.push_back(std::move(download));
    }
    static void DestroyWWW(managed::Object* self, bool cancel)
    {
        WWW& www = dynamic_cast<WWW&>(*self);
        // A handle already cleared stops here, so a second release adds nothing to destroyCalls.
        if (!www.m_Ptr)
            return;
        FakeDownload& download = *static_cast<FakeDownload*>(www.m_Ptr);
        www.m_Ptr = nullptr;
        ++download.destroyCalls;
        download.cancelled = cancel;
    }
};

inline std::string AsText(const managed::Ref<managed::Array<uint8_t>>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<null>");
}

inline managed::Ref<managed::Array<uint8_t>> BytesOf(std::string_view text)
{
    return managed::Array<uint8_t>::Create(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace VelmoEngine::Tests
