#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Core/Log/Log.h"
