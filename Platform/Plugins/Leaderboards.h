#pragma once
// The leaderboards-and-achievements plug-in stand-in. Every call is journalled (name, arguments as text); the
// device's answers are set by tests through Answers(). Sign-in and the achievement descriptions answer later,
// as messages to the listener object's methods: the sign-in's outcome (empty text, or the error) and the
// descriptions as a JSON array of objects with "identifier", "title" and "description".
#include "Platform/Plugins/PluginFake.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plugins {

class Leaderboards
{
public:
    static constexpr const char* kSignedInMethod = "SignInSucceeded";
    static constexpr const char* kSignInFailedMethod = "SignInFailed";
    static constexpr const char* kMetadataMethod = "MetadataLoaded";

    struct AchievementEntry
    {
        std::string identifier;
        std::string title;
        std::string description;
    };

    enum class SignIn : int32_t
    {
        Succeeds,
        Fails,
        NoAnswer,  // the player closed the sign-in view: no event
    };

    struct DeviceAnswers
    {
        bool signedIn = false;
        SignIn signInOutcome = SignIn::Succeeds;
        std::string signInError = "The player is not signed in";
        std::vector<AchievementEntry> metadata;
        // Not empty: sent as the descriptions in place of `metadata` (a device answering something unreadable).
        std::string metadataText;
    };

    // A successful sign-in also makes IsSignedIn true.
    static void Authenticate();
    static bool IsSignedIn();
    static void ShowCompletionBanner(bool show);
    static void LoadAchievementMetadata();
    // Journalled as the identifier and the percent in shortest decimal form ("100").
    static void ReportAchievement(const std::string& identifier, float percent);
    static void ShowAchievementsView();
    // Journalled as the signed decimal score and the board.
    static void ReportScore(int64_t score, const std::string& leaderboard);

    // The metadata entries as the plug-in sends them.
    static std::string MetadataJson(const std::vector<AchievementEntry>& entries);

    // Where the events go (the listener sets its own object); without one nothing is posted.
    static void SetListenerObject(std::string objectName);
    static const std::string& ListenerObject();

    static DeviceAnswers& Answers();
    static CallJournal& Journal();
    static void Reset();
};

} // namespace plugins
