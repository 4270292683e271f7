#pragma once
// What a clip needs of a download that feeds it (a streamed or a complete
// one): its URL, how far it got, its bytes under its own lock, a reference
// count, and remembering the clip it feeds. The player's web download
// implements it; the clip's file callbacks call it on the kit's file threads.
#include <cstdint>

class AudioClip;

class AudioDownload
{
public:
    virtual ~AudioDownload() = default;

    // Reference count: the clip retains the download while it lives.
    virtual void Retain() = 0;
    virtual void Release() = 0;

    // Guards the byte count, the data and the progress against the writer.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    virtual const char* GetUrl() const = 0;
    virtual bool IsDone() const = 0;
    // Under the lock.
    virtual uint32_t GetDownloadedBytes() const = 0;
    virtual const uint8_t* GetData() const = 0;
    // 0 to 1; 0 while no length is known.
    virtual float GetProgress() const = 0;

    // The clip it feeds (null: none any more).
    virtual void SetAudioClip(AudioClip* clip) = 0;
};
