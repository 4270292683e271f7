#pragma once

// AudioSource's rows are in AudioCalls.h with the other audio classes'.

#include "ScriptApi/Audio/AudioCalls.h"
