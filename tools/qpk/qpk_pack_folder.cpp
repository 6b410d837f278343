/*
 * Packs a folder tree into a writer: it lists the regular files, sorts them, then reads each whole
 * and adds it under its path relative to the folder. A failed read stops the run with the earlier
 * files already added to the writer.
 */
#include "tools/qpk/qpk_pack_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/text/codepage.h"
#include "tools/qpk/qpk_writer.h"

namespace qpktools {
namespace {

namespace stdfs = std::filesystem;

// Joins the parts with backslashes, converting each to the code page; a part that cannot be
// converted keeps its UTF-8 bytes.
std::string EntryName(const stdfs::path& relative) {
    std::string name;
    for (const stdfs::path& part : relative) {
        if (!name.empty()) name += '\\';
        std::string converted;
        const std::string utf8 = part.string();
        name += platform::text::Utf8ToCodePage(utf8, converted) ? converted : utf8;
    }
    return name;
}

bool ReadWhole(const stdfs::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

bool AddFolder(CQPKWriter& writer, const std::string& nativeFolder, std::string& error) {
    const stdfs::path folder = nativeFolder;
    std::error_code ec;
    if (!stdfs::is_directory(folder, ec)) {
        error = nativeFolder + " is not a folder";
        return false;
    }
    std::vector<stdfs::path> files;
    for (stdfs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // A failed increment also ends the loop, so the error code tells a broken listing from a
    // finished one.
    if (ec) {
        error = "cannot list " + nativeFolder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same entry order on each run.
    std::sort(files.begin(), files.end());
    for (const stdfs::path& file : files) {
        std::string bytes;
        if (!ReadWhole(file, bytes)) {
            error = "cannot read " + file.string();
            return false;
        }
        writer.Add(EntryName(file.lexically_relative(folder)), std::move(bytes));
    }
    return true;
}

}  // namespace qpktools
