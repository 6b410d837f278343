/*
 * Keeps a volume and mute per group, converts them to and from a small byte image on disk, and
 * works out how loud a channel plays. A setter stores its value and then calls the registered
 * listeners in order; CVolumeChanger, as such a listener, turns 0..100 into a factor and reapplies
 * the volume to the channels of its bound list. Resetting and parsing write the table directly
 * without calling listeners, so they do not reach the channels by themselves.
 */
#include "sound/volume_settings.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/savedata.h"
#include "foundation/usernotice.h"
#include "sound/channel_list.h"

namespace murrin {

namespace {

int32_t ClampGroupVolume(int32_t value) { return std::clamp(value, 0, 100); }

}  // namespace

void CSoundVolumeManager::SetGroupCount(int32_t count) {
    // The unsigned cast turns a negative count into a huge one, so a single comparison rejects
    // both ends; 64 still passes, and a rejected count leaves the old one.
    if (static_cast<uint32_t>(count) <= static_cast<uint32_t>(kSoundGroupSlots)) m_count = count;
}

void CSoundVolumeManager::SetGroupName(int32_t group, const char* text) {
    if (InTable(group)) m_groups[static_cast<size_t>(group)].name = text ? text : "";
}

void CSoundVolumeManager::SetGroupVolume(int32_t group, int32_t value) {
    // Listeners hear the value that was stored, so a factor never exceeds 1.
    if (InTable(group)) {
        value = ClampGroupVolume(value);
        m_groups[static_cast<size_t>(group)].volume = value;
    }
    for (IChangeVolumeCallback* listener : m_listeners) listener->OnVolumeChanged(group, value);
}

void CSoundVolumeManager::SetGroupMute(int32_t group, bool mute) {
    if (InTable(group)) m_groups[static_cast<size_t>(group)].mute = mute;
    for (IChangeVolumeCallback* listener : m_listeners) listener->OnMuteChanged(group, mute);
}

const char* CSoundVolumeManager::GetGroupName(int32_t group) {
    // The pointer refers to the stored string, so renaming the group can invalidate it.
    return InTable(group) ? m_groups[static_cast<size_t>(group)].name.c_str() : nullptr;
}

int32_t CSoundVolumeManager::GetGroupVolume(int32_t group) {
    return InTable(group) ? m_groups[static_cast<size_t>(group)].volume : 0;
}

int32_t CSoundVolumeManager::GetDefaultGroupVolume(int32_t group) {
    return InTable(group) ? m_groups[static_cast<size_t>(group)].defaultVolume : 0;
}

bool CSoundVolumeManager::GetGroupMute(int32_t group) {
    return InTable(group) && m_groups[static_cast<size_t>(group)].mute;
}

void CSoundVolumeManager::ResetToDefaults(IGroupTree& tree) {
    for (int32_t g = 0; g < kSoundGroupSlots; ++g) {
        auto& setting = m_groups[static_cast<size_t>(g)];
        // The cast drops the fraction, and the default is kept unclamped: 1.5 gives a default of
        // 150 but a volume of 100.
        setting.defaultVolume = static_cast<int32_t>(tree.GetDefaultVolume(g) * 100.0f);
        setting.volume = ClampGroupVolume(setting.defaultVolume);
    }
}

// The image is two header bytes, the second being the record count, then three bytes per group:
// volume, mute and one that is ignored. Two groups take 2 + 3 * 2 = 8 bytes.
bool CSoundVolumeManager::ParseVolumeFile(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2) return false;
    const size_t count = bytes[1];
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 2 + 3 * i;
        if (at + 3 > bytes.size()) return false;
        // The count byte can reach 255, so records past the table are skipped, yet their length is
        // still checked.
        if (i >= static_cast<size_t>(kSoundGroupSlots)) continue;
        m_groups[i].volume = ClampGroupVolume(bytes[at]);
        m_groups[i].mute = bytes[at + 1] != 0;
    }
    return true;
}

std::vector<uint8_t> CSoundVolumeManager::BuildVolumeFile() const {
    // SetGroupCount caps the count at 64, so it fits the byte; groups at or above the count are
    // not saved.
    std::vector<uint8_t> bytes{0, static_cast<uint8_t>(m_count)};
    for (int32_t i = 0; i < m_count; ++i) {
        const auto& setting = m_groups[static_cast<size_t>(i)];
        bytes.push_back(static_cast<uint8_t>(setting.volume));
        bytes.push_back(setting.mute ? 1 : 0);
        bytes.push_back(0);
    }
    return bytes;
}

bool CSoundVolumeManager::LoadVolumeFile() {
    using messages::Id;
    if (!SaveFileExists(kVolumeFileName)) return true;
    std::vector<uint8_t> bytes;
    // An empty file is reported as a read failure, not a parse failure.
    if (!ReadSaveFile(kVolumeFileName, bytes) || bytes.empty())
        return usernotice::Error(common::Format(messages::Text(Id::SaveFileReadFailed), kVolumeFileName));
    if (!ParseVolumeFile(bytes))
        return usernotice::Error(common::Format(messages::Text(Id::SoundVolumeFileParseFailed), kVolumeFileName));
    return true;
}

bool CSoundVolumeManager::SaveVolumeFile() const {
    if (WriteSaveFile(kVolumeFileName, BuildVolumeFile())) return true;
    return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileWriteFailed), kVolumeFileName));
}

void CVolumeChanger::OnVolumeChanged(int32_t group, int32_t value) {
    m_volumes.SetVolume(group, static_cast<float>(value) * 0.01f);
    ReapplyAll();
}

void CVolumeChanger::OnMuteChanged(int32_t group, bool mute) {
    m_volumes.SetMute(group, mute);
    ReapplyAll();
}

// Multiplies the channel's own volume by the group and tree factors: 0.5 * 0.8 * 0.5 gives 0.2.
float CVolumeChanger::EffectiveVolume(const CSoundChannel* channel) const {
    if (!channel) return 1.0f;
    float v = channel->GetVolume();
    // With background sound off and the window inactive, the zero silences every group.
    v *= (m_backgroundSound || m_windowActive) ? m_volumes.GetFactor(channel->GetGroup()) : 0.0f;
    if (m_tree) {
        // An unnamed streaming channel takes the movie volume in place of its group's inner
        // volume.
        if (channel->GetName().empty() && channel->IsStreaming())
            v *= m_tree->GetMovieInnerVolume();
        else
            v *= m_tree->GetInnerVolume(channel->GetGroup());
    }
    return v;
}

void CVolumeChanger::Apply(CSoundChannel& channel) const { channel.FadeTo(EffectiveVolume(&channel), 0, false, -1); }

void CVolumeChanger::ReapplyAll() {
    if (!m_list) return;
    m_list->ForEach([this](CSoundChannel& channel) { Apply(channel); });
}

}  // namespace murrin
