#pragma once
// The managed argument of an engine message whose data word points at a
// module's native report (a 3D or 2D collision, a controller hit). The bridge
// cannot read the report, so the module's bindings register, per parameter
// kind, the function that makes the script's object from it; the message
// dispatch asks for the message's kind. Without one the script's method gets
// null. Main thread.
#include "Platform/Managed/Object.h"

struct MessageData;

// Makes the script's object of the report at data (never null); null: none.
// The caller keeps the reference for the call.
using MessageArgumentConverter = managed::Ref<managed::Object> (*)(const MessageData& data);

// kind: a pointer kind of MessageParameterKind (kMessageParameterCollision,
// kMessageParameterCollision2D, ...). Replaces the kind's converter; null
// removes it. At the module's start.
void SetMessageArgumentConverter(int kind, MessageArgumentConverter converter);
MessageArgumentConverter GetMessageArgumentConverter(int kind);

// The converted argument of data's kind: null without a converter or a report.
managed::Ref<managed::Object> ConvertMessageArgument(const MessageData& data);
