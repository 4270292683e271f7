/*
 * Keeps one converter function per message parameter kind in a fixed table without a lock;
 * conversion looks up the kind's entry and runs it on the message.
 */
#include "Runtime/Mono/MessageArgumentConverters.h"

#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"

namespace
{
// The pointer kinds follow the value kinds; a few spare slots leave room for more.
constexpr int kFirstKind = kMessageParameterInt;
constexpr int kKindCount = 16;

MessageArgumentConverter s_Converters[kKindCount] = {};

int SlotOf(int kind)
{
    // kFirstKind + 15 gives the last slot, 15; kFirstKind + 16 gives -1, which callers must test
    // before indexing.
    const int slot = kind - kFirstKind;
    return slot >= 0 && slot < kKindCount ? slot : -1;
}
} // namespace

void SetMessageArgumentConverter(int kind, MessageArgumentConverter converter)
{
    const int slot = SlotOf(kind);
    if (slot < 0)
    {
        ErrorString("SetMessageArgumentConverter: not a message parameter kind");
        return;
    }
    s_Converters[slot] = converter;
}

MessageArgumentConverter GetMessageArgumentConverter(int kind)
{
    const int slot = SlotOf(kind);
    // An out-of-range kind reads as unregistered, without the setter's error.
    return slot >= 0 ? s_Converters[slot] : nullptr;
}

managed::Ref<managed::Object> ConvertMessageArgument(const MessageData& data)
{
    MessageArgumentConverter converter = GetMessageArgumentConverter(data.kind);
    // Converters rely on this test: they are promised a non-null report.
    if (converter == nullptr || data.data == 0)
        return nullptr;
    return converter(data);
}
