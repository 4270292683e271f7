#pragma once
// The short-message plug-in stand-in. Every call is kept in a journal (name and arguments as text); the answers
// are what the tests set. Its five events reach the listener object as messages to the methods named below: a
// login dialog ends in login succeeded (the user name) or failed (the error), a status update in request finished
// (the result's JSON text) or failed (the error), a compose dialog in compose finished ("true" when sent).
#include "Platform/Plugins/PluginFake.h"

#include <string>

namespace plugins {

class ShortMessages
{
public:
    struct Answers
    {
        bool loggedIn = false;
        // The login dialog logs this user in; empty: it fails with loginError.
        std::string loginUser;
        std::string loginError = "cancelled";
        // A status update fails with this error when set, else finishes with statusResult.
        std::string statusError;
        std::string statusResult = "{}";
        bool composeSent = true;
    };

    static constexpr const char* kLoginSucceeded = "OnLoginSucceeded";
    static constexpr const char* kLoginFailed = "OnLoginFailed";
    static constexpr const char* kRequestFinished = "OnRequestFinished";
    static constexpr const char* kRequestFailed = "OnRequestFailed";
    static constexpr const char* kComposeFinished = "OnComposeFinished";

    static Answers& Answer();
    static CallJournal& Journal();
    // Defaults back, journal and listener cleared.
    static void Reset();
    static void SetListener(std::string objectName);
    static const std::string& Listener();

    // "initialise" [key, secret].
    static void Initialise(const std::string& key, const std::string& secret);
    // "isLoggedIn".
    static bool IsLoggedIn();
    // "loginDialog".
    static void ShowLoginDialog();
    // "statusUpdate" [text].
    static void PostStatusUpdate(const std::string& text);
    // "composeDialog" [text, image, link]; empty image and link for none.
    static void ShowComposeDialog(const std::string& text, const std::string& image, const std::string& link);
};

} // namespace plugins
