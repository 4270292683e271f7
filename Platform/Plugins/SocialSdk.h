#pragma once
// The social-network SDK stand-in and the install-attribution tracker that ships beside it. Every call is kept in
// a journal (name and arguments as text); the answers are what the tests set. An operation that answers later
// (log in, graph request, feed dialog) posts its result as a message to the listener object's result method, its
// text a JSON object {"request": N, "error": text or null, "text": text}, N the request number the caller gave.
#include "Platform/Plugins/PluginFake.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plugins {

class SocialSdk
{
public:
    using Form = std::vector<std::pair<std::string, std::string>>;

    // What the fake device answers; Reset puts these defaults back.
    struct Answers
    {
        bool loggedIn = false;
        // A login answers this error (none when empty); without one it leaves the player logged in when
        // loginLogsIn is set.
        std::string loginError;
        bool loginLogsIn = true;
        // GET requests answer this text (the permission query), POST requests postText.
        std::string getText;
        std::string postText;
        // POST requests and feed dialogs fail with this error when it is set.
        std::string postError;
        std::string feedText;
        std::string userId;
        std::string accessToken;
    };

    // The method of the listener object that receives every result.
    static constexpr const char* kResultMethod = "OnResult";

    static Answers& Answer();
    static CallJournal& Journal();
    // Defaults back, journal and listener cleared.
    static void Reset();
    // The object the results go to (the listener sets its own name).
    static void SetListener(std::string objectName);
    static const std::string& Listener();

    // "isLoggedIn", "userId", "accessToken".
    static bool IsLoggedIn();
    static std::string UserId();
    static std::string AccessToken();
    // "logIn" [scope, request].
    static void LogIn(const std::string& scope, int32_t request);
    // "graphRequest" [path, method, request, then "key=value" per form entry, or "null" without form].
    static void GraphRequest(const std::string& path, const std::string& method, const Form* form, int32_t request);
    // "feedDialog" [each text, then "null" or "key=value" per property, then request].
    static void FeedDialog(const std::vector<std::string>& texts, const Form* properties, int32_t request);

    // The result message's text (also for tests that post answers of their own).
    static std::string ResultMessage(int32_t request, const std::string* error, const std::string& text);
};

class AttributionTracker
{
public:
    static CallJournal& Journal();
    static void Reset();
    // "recordEvent" [token, then "key=value" per parameter].
    static void RecordEvent(const std::string& token, const SocialSdk::Form* parameters);
};

} // namespace plugins
