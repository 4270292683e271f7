/*
 * Registers the abstract class and gives its virtual destructor one home.
 */
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour)

AudioBehaviour::~AudioBehaviour() {}
