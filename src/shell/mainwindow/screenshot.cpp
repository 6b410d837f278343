/*
 * Writes surfaces to picture files and keeps the user's screenshot choices in two small save
 * files. Both picture writers build the complete file in memory and hand it to WriteFileWhole in
 * one call. The settings files share one layout, a tag, version 0 and then the value, so each save
 * function must write in the order its load function reads. File names are built from an
 * SLocalTime, which CurrentLocalTime takes from the clock or from the time a test has set.
 */
#include "shell/mainwindow/screenshot.h"

#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "cg/codecs/cg_encoder.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/messages.h"

namespace mainwindow {

namespace {

// The 14-byte file header and the 40-byte info header together; the pixels start right after them.
constexpr int32_t kBmpHeaderSize = 54;
constexpr char kScreenshotFolderTag[] = "SSF";
constexpr char kScreenshotTypeTag[] = "SST";

// Returns a reference to the one stored time, so callers can test, assign or reset it. Empty means
// the system clock is used.
std::optional<SLocalTime>& ScreenshotTestTime() {
    static std::optional<SLocalTime> time;
    return time;
}

// Low byte first, whatever the machine's own order: 54 becomes 36 00 00 00 in hex.
void PutBmpLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBmpLe16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// The tag and version 0 that both screenshot settings files begin with.
bool ReadScreenshotHeader(fileimage::CFileImageAnalyser& image, const char* tag) {
    // The reads advance through the image, so on success the caller's next read is at the value
    // after the version.
    std::string stored;
    int32_t version = -1;
    return image.ReadFixedString(stored, 4) && stored == tag && image.ReadInt32(version) && version == 0;
}

}  // namespace

SLocalTime CurrentLocalTime() {
    if (ScreenshotTestTime()) return *ScreenshotTestTime();
    const std::time_t now = std::time(nullptr);
    // Main thread only, so the shared result of localtime is safe here.
    const std::tm* local = std::localtime(&now);
    // A failed conversion gives a time with every field 0.
    if (!local) return {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec};
}

void SetLocalTimeForTest(const SLocalTime* time) {
    if (time) {
        ScreenshotTestTime() = *time;
    } else {
        ScreenshotTestTime().reset();
    }
}

// The zero-padded fields keep the names of one game in time order when sorted: "Game" on 5 March
// 2024 at 07:08:09 gives "Game_20240305_070809.bmp" for the extension "bmp", which is passed
// without its dot.
std::string ScreenshotFileName(const std::string& gameName, const SLocalTime& time, const std::string& extension) {
    return gameName +
           common::Format("_%4d%02d%02d_%02d%02d%02d", time.year, time.month, time.day, time.hour, time.minute,
                          time.second) +
           "." + extension;
}

// The format comes from the message table and must take these five integers in this order; seconds
// are not passed.
std::string SnapshotFileName(const SLocalTime& time) {
    return common::Format(messages::Text(messages::Id::SnapshotNameFormat), time.year, time.month, time.day,
                          time.hour, time.minute);
}

// Width 5 needs 15 bytes and gives 18 / 4 * 4 = 16; width 4 needs 12 and stays at 12.
int32_t BmpStride(int32_t width) { return (width * 3 + 3) / 4 * 4; }

bool WriteBmpFile(const std::string& path, ISurface& surface) {
    const int32_t width = surface.GetWidth();
    const int32_t height = surface.GetHeight();
    const int32_t depth = surface.GetBitsPerPixel();
    // An empty surface, another depth or unreadable pixels are refused before anything is built or
    // written.
    if (width <= 0 || height <= 0 || (depth != 24 && depth != 32) || !surface.GetPixelAddress(0, 0)) return false;
    const int32_t stride = BmpStride(width);
    const uint32_t imageSize = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
    std::vector<uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutBmpLe32(header, kBmpHeaderSize + imageSize);
    PutBmpLe32(header, 0);
    PutBmpLe32(header, kBmpHeaderSize);
    PutBmpLe32(header, 40);
    PutBmpLe32(header, static_cast<uint32_t>(width));
    // A positive height tells readers that the rows run bottom-up, which the loop below must
    // match.
    PutBmpLe32(header, static_cast<uint32_t>(height));
    PutBmpLe16(header, 1);
    // The file is 24-bit for both surface depths; a fourth byte in the source is dropped.
    PutBmpLe16(header, 24);
    PutBmpLe32(header, 0);
    PutBmpLe32(header, imageSize);
    for (int i = 0; i < 4; ++i) PutBmpLe32(header, 0);
    // Made whole first and written as a save is: a picture cut short (a full
    // disk) never replaces the one there, and a refusal is told in a line.
    std::vector<uint8_t> bytes = std::move(header);
    bytes.reserve(bytes.size() + imageSize);
    for (int32_t y = height - 1; y >= 0; --y) {
        // The address is asked for on each row, so nothing is assumed about the surface's own row
        // pitch.
        const uint8_t* source = surface.GetPixelAddress(0, y);
        if (!source) return false;
        const size_t start = bytes.size();
        // The new row is zero-filled, which also sets the padding bytes that the pixel loop does
        // not reach.
        bytes.resize(start + static_cast<size_t>(stride), 0);
        uint8_t* row = bytes.data() + start;
        for (int32_t x = 0; x < width; ++x) {
            // Steps 4 or 3 bytes a pixel. The outer two bytes are swapped for a 32-bit surface and
            // copied in place for a 24-bit one.
            const uint8_t* pixel = source + static_cast<size_t>(x) * (depth / 8);
            // The surface holds red first, the file blue first.
            row[static_cast<size_t>(x) * 3] = depth == 32 ? pixel[2] : pixel[0];
            row[static_cast<size_t>(x) * 3 + 1] = pixel[1];
            row[static_cast<size_t>(x) * 3 + 2] = depth == 32 ? pixel[0] : pixel[2];
        }
    }
    return filesystem::WriteFileWhole(path, bytes.data(), bytes.size());
}

bool WriteJpegFile(const std::string& path, ISurface& surface) {
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncodeCG(kIID_IEncodeCGJPEG));
    if (!encoder.IsValid()) return false;
    common::CInterfacePtr<IMemory> data(encoder->Encode(&surface, 0));
    // An encoder that gives no data fails here, before the file at the path is touched.
    if (!data.IsValid() || data->GetSize() <= 0) return false;
    return filesystem::WriteFileWhole(path, data->GetBuffer(), static_cast<size_t>(data->GetSize()));
}

bool LoadScreenshotFolder(ISaveData& store, std::string& folder) {
    std::vector<uint8_t> bytes;
    if (!store.Read(kScreenshotFolderFileName, bytes)) return false;
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    std::string stored;
    if (!ReadScreenshotHeader(image, kScreenshotFolderTag) || !image.ReadString(stored)) return false;
    // Assigned only after every read has succeeded, so the caller's default survives a failed
    // load.
    folder = stored;
    return true;
}

bool SaveScreenshotFolder(ISaveData& store, const std::string& folder) {
    fileimage::CFileImageMaker image;
    image.WriteString(kScreenshotFolderTag);
    image.WriteInt32(0);
    image.WriteString(folder);
    return store.Write(kScreenshotFolderFileName, image.GetVector());
}

bool LoadScreenshotType(ISaveData& store, int32_t& type) {
    std::vector<uint8_t> bytes;
    if (!store.Read(kScreenshotTypeFileName, bytes)) return false;
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    int32_t stored = -1;
    if (!ReadScreenshotHeader(image, kScreenshotTypeTag) || !image.ReadInt32(stored)) return false;
    // A number other than the two known types counts as a failed load, and the caller keeps its
    // own value.
    if (stored != kScreenshotTypeBmp && stored != kScreenshotTypeJpeg) return false;
    type = stored;
    return true;
}

// The type is stored as given; LoadScreenshotType takes back only 0 and 1.
bool SaveScreenshotType(ISaveData& store, int32_t type) {
    fileimage::CFileImageMaker image;
    image.WriteString(kScreenshotTypeTag);
    image.WriteInt32(0);
    image.WriteInt32(type);
    return store.Write(kScreenshotTypeFileName, image.GetVector());
}

}  // namespace mainwindow
