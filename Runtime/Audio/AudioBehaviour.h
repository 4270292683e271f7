#pragma once
// AudioBehaviour (class 180, abstract): the base of the listener and the
// source. No fields of its own.
#include "Runtime/Scene/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, kAudioBehaviourClassID)
public:
    AudioBehaviour(MemLabelId label, int mode) : Behaviour(label, mode) {}
    ~AudioBehaviour() override;
};
