#pragma once
// The controller constant blob: layers, state machines, states, transitions,
// conditions, blend trees and the parameters' layout and defaults.
#include "Runtime/Animation/Constant/BlobTransfer.h"
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Core/Misc/BaseTypes.h"
