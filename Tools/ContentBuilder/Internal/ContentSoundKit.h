#pragma once
// The sound kit's header for the builder's sources and tests: the log's ErrorString macro would swallow the kit's
// function of that name when the log comes first (jumbo builds put any order together), so the kit's header is
// read with the macro set aside.
#pragma push_macro("ErrorString")
#undef ErrorString
#include "Platform/SoundKit/SoundKit.h"
#pragma pop_macro("ErrorString")
