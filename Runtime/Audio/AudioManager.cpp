#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioManager)

AudioManager::~AudioManager() {}

AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerPtrFromContext(kAudioManagerSlot)); }
