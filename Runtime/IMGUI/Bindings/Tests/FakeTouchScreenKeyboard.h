#pragma once
// A fake on-screen keyboard for tests of the managed GUI's text fields: while
// one lives it answers the managed TouchScreenKeyboard's engine calls. Every
// opened keyboard is a record of its own; the test types into a record and
// finishes it (done) as a user would.
#include <memory>
#include <string>
#include <vector>
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/DeviceCalls.h"

#include "Platform/Managed/InternalCall.h"

class FakeTouchScreenKeyboard
{
public:
    struct Keyboard
    {
        std::string openedText;
        std::string text;
        bool multiline = false;
        bool secure = false;
        bool done = false;
    };

    FakeTouchScreenKeyboard()
    {
        namespace EC = VelmoEngine::EngineCall;
        s_Current = this;
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper, &Open);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_Destroy, &Destroy);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_text, &Text);
        EC::RegisterEngineCall(EC::TouchScreenKeyboard_get_done, &Done);
    }
    ~FakeTouchScreenKeyboard()
    {
        for (const auto& row : VelmoEngine::EngineCall::kTouchScreenKeyboardCalls)
            managed::UnregisterInternalCall(row.name);
        s_Current = nullptr;
    }
    FakeTouchScreenKeyboard(const FakeTouchScreenKeyboard&) = delete;
    FakeTouchScreenKeyboard& operator=(const FakeTouchScreenKeyboard&) = delete;

    // In opening order.
    const std::vector<std::unique_ptr<Keyboard>>& Opened() const { return m_Keyboards; }
    Keyboard& Last() { return *m_Keyboards.back(); }

private:
    static Keyboard* RecordOf(managed::Object* self)
    {
        auto* keyboard = dynamic_cast<VelmoEngine::TouchScreenKeyboard*>(self);
        return keyboard != nullptr ? static_cast<Keyboard*>(keyboard->m_Ptr) : nullptr;
    }
    static void Open(managed::Object* self,
                     const VelmoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                     const managed::String* text, const managed::String*)
    {
        auto keyboard = std::make_unique<Keyboard>();
        keyboard->openedText = keyboard->text = text != nullptr ? text->ToUtf8() : std::string();
        keyboard->multiline = arguments->multiline != 0;
        keyboard->secure = arguments->secure != 0;
        static_cast<VelmoEngine::TouchScreenKeyboard*>(self)->m_Ptr = keyboard.get();
        s_Current->m_Keyboards.push_back(std::move(keyboard));
    }
    // Records stay with the fake: a finalised keyboard only lets go of it.
    static void Destroy(managed::Object* self) { static_cast<VelmoEngine::TouchScreenKeyboard*>(self)->m_Ptr = nullptr; }
    static managed::Ref<managed::String> Text(managed::Object* self)
    {
        Keyboard* keyboard = RecordOf(self);
        return managed::String::FromUtf8(keyboard != nullptr ? keyboard->text : std::string());
    }
    static bool Done(managed::Object* self)
    {
        Keyboard* keyboard = RecordOf(self);
        return keyboard != nullptr && keyboard->done;
    }

    static inline FakeTouchScreenKeyboard* s_Current = nullptr;
    std::vector<std::unique_ptr<Keyboard>> m_Keyboards;
};
