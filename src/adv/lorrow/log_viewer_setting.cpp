/*
 * Turns the window rectangle into a small tagged binary image and back, and keeps that image as
 * one file in the settings folder. WriteWindowPos builds the image and writes it; ReadWindowPos
 * checks the file's size, loads it and hands the bytes to the parser.
 */
#include "adv/lorrow/log_viewer_setting.h"

#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "platform/fs/file_ops.h"

namespace lorrow {

namespace {

constexpr char kTag[] = "CFL";
constexpr int32_t kVersion = 0;
// The file is a few dozen bytes; a larger one is not ours.
constexpr uint32_t kMaxFileBytes = 4096;

std::string FileOf(const std::string& folder) { return common::AddSeparator(folder) + kWindowPosFileName; }

}  // namespace

std::vector<uint8_t> MakeWindowPosImage(const SWindowPos& pos) {
    fileimage::CFileImageMaker image;
    // The parser reads these fields in the same order, so both functions must change together, and
    // a new layout needs a new kVersion.
    image.WriteString(kTag);
    image.WriteInt32(kVersion);
    image.WriteInt32(pos.left);
    image.WriteInt32(pos.top);
    image.WriteInt32(pos.width);
    image.WriteInt32(pos.height);
    return image.GetVector();
}

bool ParseWindowPosImage(const uint8_t* data, size_t size, SWindowPos& pos) {
    fileimage::CFileImageAnalyser reader(data, size);
    std::string tag;
    int32_t version = -1;
    // Filled apart from pos, so an image that ends early cannot leave the caller with half a
    // rectangle.
    SWindowPos read;
    if (!reader.ReadString(tag) || tag != kTag || !reader.ReadInt32(version) || version != kVersion ||
        !reader.ReadInt32(read.left) || !reader.ReadInt32(read.top) || !reader.ReadInt32(read.width) ||
        !reader.ReadInt32(read.height))
        return false;
    pos = read;
    return true;
}

bool ReadWindowPos(const std::string& folder, SWindowPos& pos) {
    if (folder.empty()) return false;
    const std::string file = FileOf(folder);
    const uint32_t size = filesystem::GetFileSize(file);
    // Checked before loading, so a huge file is not read into memory.
    if (size == 0 || size > kMaxFileBytes) return false;
    std::vector<uint8_t> bytes;
    if (!filesystem::ReadFileAll(file, bytes)) return false;
    return ParseWindowPosImage(bytes.data(), bytes.size(), pos);
}

bool WriteWindowPos(const std::string& folder, const SWindowPos& pos) {
    if (folder.empty()) return false;
    const std::vector<uint8_t> image = MakeWindowPosImage(pos);
    return platform::fs::WriteFileAtomic(FileOf(folder), image.data(), image.size());
}

}  // namespace lorrow
