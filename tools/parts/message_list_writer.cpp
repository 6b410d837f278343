/*
 * Packs a message list as a count followed by the messages, each with its own count of variables,
 * so a reader can walk the nested lists without end marks.
 */
#include "tools/parts/message_list_writer.h"

#include <bit>

#include "foundation/fileimage.h"

namespace partstools {

std::vector<uint8_t> MessageListRecord(const std::vector<partsengine::CGUIMessage>& messages, int32_t version) {
    using partsengine::CGUIMessageVariable;
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(int32_t(messages.size()));
    for (const partsengine::CGUIMessage& m : messages) {
        maker.WriteInt32(m.Number);
        maker.WriteInt32(m.UserValue1);
        if (version >= 41) maker.WriteInt32(m.UserValue2);
        maker.WriteInt32(m.Code);
        maker.WriteInt32(int32_t(m.Variables.size()));
        for (const CGUIMessageVariable& v : m.Variables) {
            // The kind comes before the value because it decides how the value is read. An int
            // variable takes 5 bytes from version 39 on and 8 bytes before.
            if (version >= 39)
                maker.WriteUInt8(uint32_t(v.Kind));
            else
                maker.WriteInt32(v.Kind);
            switch (v.Kind) {
            case CGUIMessageVariable::kInt: maker.WriteInt32(v.IntValue); break;
            case CGUIMessageVariable::kFloat: maker.WriteInt32(std::bit_cast<int32_t>(v.FloatValue)); break;
            case CGUIMessageVariable::kBool: maker.WriteBool(v.BoolValue); break;
            case CGUIMessageVariable::kString: maker.WriteString(v.StringValue); break;
            // A kind outside these four is written with no value after it.
            default: break;
            }
        }
    }
    return maker.GetVector();
}

}  // namespace partstools
