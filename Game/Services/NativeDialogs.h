/*
 * Puts a single shared instance in front of the static dialog functions. It has no fields of its
 * own: the pending callback lives in NativeDialogGlue, so alerts from here and alerts shown
 * directly through the glue hold each other back.
 */
#pragma once
// The screens' way to the platform's dialogs (NativeDialogs::get_Instance()): each operation hands over to
// NativeDialogGlue.

#include "Game/Core/Singleton.h"
#include "Game/Services/NativeDialogGlue.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

class NativeDialogs : public Singleton<NativeDialogs>
{
    // ShowAlert has two forms, so each is registered by its full signature. A change to either
    // parameter list has to be made here too.
    VELMO_SCRIPT("Game", NativeDialogs, Singleton<NativeDialogs>)
    VELMO_METHODS(OpenWebPage, AskForReview)
    VELMO_OVERLOADS(ShowAlert,
                    void(managed::Ref<managed::String>, managed::Ref<managed::String>,
                         managed::Ref<NativeDialogGlue::StringArray>),
                    void(managed::Ref<managed::String>, managed::Ref<managed::String>,
                         managed::Ref<NativeDialogGlue::StringArray>, managed::Ref<NativeDialogGlue::ButtonCallback>))

public:
    void OpenWebPage(managed::Ref<managed::String> url);
    void ShowAlert(managed::Ref<managed::String> title, managed::Ref<managed::String> message,
                   managed::Ref<NativeDialogGlue::StringArray> buttons);
    // Passing null for onButton makes this the same as the shorter form.
    void ShowAlert(managed::Ref<managed::String> title, managed::Ref<managed::String> message,
                   managed::Ref<NativeDialogGlue::StringArray> buttons,
                   managed::Ref<NativeDialogGlue::ButtonCallback> onButton);
    void AskForReview(managed::Ref<managed::String> title, managed::Ref<managed::String> message);
};

} // namespace Game
