/*
 * Answers the sound viewer's requests with one binary image of the current channels. The hello
 * message supplies the handle that replies go to, and a snapshot request refreshes the channel
 * list, resolves each channel's groups through the engine's group tree and sends the serialized
 * result.
 */
#include "debugger/host/zelk_sound.h"

#include <algorithm>
#include <bit>

#include "debugger/host/plugin_texts.h"
#include "foundation/fileimage.h"
#include "sound/channel_list.h"
#include "sound/sound_engine.h"

namespace zelksound {

// With parents 12 to 8, 8 to 3, 3 to 0 and none for 0, group 12 gives top 3 and the chain 12, 8,
// 3, 0, 0: group 0 adds its own 0 and, having no parent, the closing one.
void GroupChain(int32_t group, const ParentOfGroup& parentOf, int32_t& top, std::vector<int32_t>& chain) {
    top = group;
    chain.clear();
    int32_t current = group;
    for (;;) {
        // Stops a loop: 7 to 9 and back to 7 gives 7, 9, 0.
        if (std::find(chain.begin(), chain.end(), current) != chain.end()) {
            chain.push_back(0);
            return;
        }
        const int32_t parent = parentOf ? parentOf(current) : -1;
        if (current == 0) {
            chain.push_back(0);
            if (parent < 0) chain.push_back(0);
            return;
        }
        chain.push_back(current);
        // Tested before the top is updated, so a negative parent never becomes the top.
        if (parent < 0) {
            chain.push_back(0);
            return;
        }
        if (top > 5 && parent <= 5) top = parent;
        current = parent;
    }
}

std::vector<uint8_t> MakeSoundSnapshotImage(const std::vector<murrin::SSoundChannelState>& entries,
                                            const ParentOfGroup& parentOf) {
    fileimage::CFileImageMaker image;
    image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(entries.size())));
    std::vector<int32_t> chain;
    for (const murrin::SSoundChannelState& entry : entries) {
        int32_t top = 0;
        GroupChain(entry.group, parentOf, top, chain);
        image.WriteUInt8(static_cast<uint32_t>(entry.kind & 0xFF));
        image.WriteInt32(entry.number);
        image.WriteString(entry.name);
        image.WriteInt32(top);
        image.WriteUInt8(entry.playing ? 1 : 0);
        // The volume's bits travel unchanged, without numeric conversion.
        image.WriteInt32(std::bit_cast<int32_t>(entry.volume));
        image.WriteInt32(entry.position);
        image.WriteInt32(entry.length);
        // The chain varies in length, so its count precedes it.
        image.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(chain.size())));
        for (const int32_t g : chain) image.WriteInt32(g);
    }
    return image.GetVector();
}

bool CZelkSound::Activate() {
    if (m_tool != 0)
        debugplugin::SendToTool(m_tool, platform::ipc::kToolRaiseMessage, 0, 0);
    else
        (void)m_start.Start(kSoundToolFile);
    return true;
}

bool CZelkSound::Close() {
    if (m_tool != 0) {
        debugplugin::SendToTool(m_tool, debugplugin::kSoundGoodbye, 0, 0);
        m_tool = 0;
    }
    return true;
}

std::string CZelkSound::GetMenuText() { return debugplugin::Text(debugplugin::EText::MenuSound); }

void CZelkSound::OnWindowMessage(platform::WindowHandle, uint32_t message, int64_t, int64_t lParam) {
    switch (message) {
    case debugplugin::kSoundHello:
        m_tool = lParam;
        m_start.Reset();
        break;
    case debugplugin::kSoundGoodbye:
        // Only the attached tool's goodbye clears the handle.
        if (lParam == m_tool) m_tool = 0;
        break;
    case kSoundSnapshot: {
        // Must run before the list is read below, or the reply would carry the previous snapshot.
        murrin::TakeSoundChannelSnapshot();
        murrin::CMurrinSoundEngine* engine = murrin::GetSoundEngine();
        const ParentOfGroup parentOf = [engine](int32_t group) {
            // Without an engine no group has a parent, so group 12 yields the chain 12, 0.
            return engine ? engine->GroupTree().GetParentGroup(group) : -1;
        };
        debugplugin::SendToTool(m_tool, kSoundSnapshot, 0, 0,
                                MakeSoundSnapshotImage(murrin::GetSoundChannelSnapshot(), parentOf));
        break;
    }
    default: break;
    }
}

}  // namespace zelksound
