/*
 * Converts the window settings to and from a versioned byte image and moves that image through the
 * save-data store. Saving writes the newest layout; parsing walks the same field order and lets
 * the stored version decide which fields are present. Values go straight into the object, so a
 * field that an older image lacks keeps the value it had before the load.
 */
#include "shell/mainwindow/window_settings.h"

#include <cstring>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "shell/mainwindow/window_geometry.h"

namespace mainwindow {

namespace {

constexpr char kWindowSettingTag[] = "AWS";

// A stored int32 flag: anything but 1 is false, as for the stored bytes.
bool ReadWindowSettingFlag(fileimage::CFileImageAnalyser& image, bool& out) {
    // The caller's flag is changed only after a successful read.
    int32_t value = 0;
    if (!image.ReadInt32(value)) return false;
    out = value == 1;
    return true;
}

}  // namespace

// The order and type of each write must match what ParseImage reads for kWindowSettingVersion. A
// new field needs a higher version here and a version test there.
std::vector<uint8_t> CWindowSettings::MakeImage() const {
    fileimage::CFileImageMaker image;
    image.WriteString(kWindowSettingTag);
    image.WriteInt32(kWindowSettingVersion);
    image.WriteInt32(keepDesktopMode ? 1 : 0);
    image.WriteInt32(scalingMode);
    image.WriteInt32(minimizeOnDeactivate ? 1 : 0);
    image.WriteBool(confirmReturnToTitle);
    image.WriteBool(confirmExit);
    image.WriteInt32(fullScreen ? 1 : 0);
    image.WriteInt32(windowX);
    image.WriteInt32(windowY);
    image.WriteInt32(clientWidth);
    image.WriteInt32(clientHeight);
    // The float is stored as its raw 32-bit pattern, which ParseImage takes back with ReadFloat.
    int32_t scaleBits = 0;
    std::memcpy(&scaleBits, &scale, sizeof scaleBits);
    image.WriteInt32(scaleBits);
    image.WriteBool(resizable);
    return image.GetVector();
}

bool CWindowSettings::ParseImage(const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    std::string tag;
    if (!image.ReadFixedString(tag, 4) || tag != kWindowSettingTag) return false;
    int32_t version = 0;
    if (!image.ReadInt32(version) || version > kWindowSettingVersion) return false;
    if (!ReadWindowSettingFlag(image, keepDesktopMode)) return false;
    if (!image.ReadInt32(scalingMode)) return false;
    // Two values older versions kept and nothing reads any more.
    if (version >= 1 && version <= 6 && !image.Skip(4)) return false;
    // Versions 2 to 6 hold both values and skip 8 bytes in all, versions 1 and 7 hold one of them,
    // and version 8 holds neither.
    if (version >= 2 && version <= 7 && !image.Skip(4)) return false;
    if (version >= 3 && !ReadWindowSettingFlag(image, minimizeOnDeactivate)) return false;
    if (version >= 4 && !(image.ReadBool(confirmReturnToTitle) && image.ReadBool(confirmExit))) return false;
    if (!ReadWindowSettingFlag(image, fullScreen)) return false;
    if (!image.ReadInt32(windowX) || !image.ReadInt32(windowY)) return false;
    if (!image.ReadInt32(clientWidth) || !image.ReadInt32(clientHeight)) return false;
    if (version >= 5) {
        if (!image.ReadFloat(scale)) return false;
        scale = ClampWindowScale(scale);
    }
    if (version >= 6 && !image.ReadBool(resizable)) return false;
    return true;
}

bool CWindowSettings::Load(ISaveData& store) {
    if (!store.Exists(kWindowSettingFileName)) return true;
    std::vector<uint8_t> bytes;
    // A file that exists but is empty counts as a read failure, not as a missing file.
    if (!store.Read(kWindowSettingFileName, bytes) || bytes.empty())
        return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileReadFailed),
                                                kWindowSettingFileName));
    return ParseImage(bytes);
}

bool CWindowSettings::Save(ISaveData& store) const {
    if (store.Write(kWindowSettingFileName, MakeImage())) return true;
    return usernotice::Error(
        common::Format(messages::Text(messages::Id::SaveFileWriteFailed), kWindowSettingFileName));
}

}  // namespace mainwindow
