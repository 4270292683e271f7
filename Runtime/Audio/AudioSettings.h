#pragma once
// The player settings the audio module reads when its system starts: the
// player's values as last pushed from its settings; until then (tests,
// tools) those of fresh settings. Main thread.

struct AudioSettings
{
    // The audio session takes over the device's music.
    bool overrideIPodMusic = false;
    // The audio session prepares for recording.
    bool prepareIOSForRecording = false;
};

void SetAudioSettings(const AudioSettings& settings);
const AudioSettings& GetAudioSettings();
