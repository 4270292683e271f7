#pragma once

// The permission dialog: the script of the hidden game object that the engine makes while a request for capture
// devices is pending. It takes every GUI pass meanwhile and draws a box with two buttons; either button answers the
// request (granted or refused) through its engine call.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace VelmoEngine {

class UserAuthorizationDialog : public MonoBehaviour
{
    VELMO_SCRIPT("VelmoEngine", UserAuthorizationDialog, MonoBehaviour)

public:
    // The button texts and the box's size, centred on the screen.
    static constexpr const char* kTitle = "Allow access to the camera and microphone?";
    static constexpr const char* kAllow = "Allow";
    static constexpr const char* kDeny = "Deny";
    static constexpr float kWidth = 300.0f;
    static constexpr float kHeight = 120.0f;

    void OnGUI();
};

} // namespace VelmoEngine
