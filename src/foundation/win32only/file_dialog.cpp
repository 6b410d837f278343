/*
 * Runs the open, save and folder dialogs through the platform's back end. Setters collect
 * code-page text in a shared CImpl, whose defaults the derived constructors adjust. Show converts
 * that state into a native request, converts the answer back, applies the extension rules and
 * stores the path only if it fits the file buffer. BrowseForFolder makes the same round trip
 * without an object. Setters must therefore run before Show, and GetFileName gives the result
 * after it.
 */
#include "foundation/win32only/file_dialog.h"

#include <cstring>

#include "foundation/strings.h"
#include "platform/fs/path_map.h"
#include "platform/services/file_dialog.h"
#include "platform/text/codepage.h"

namespace win32only {

namespace ps = platform::services;

namespace {

// The buffers of the system's dialogs: MAX_PATH for folders and the
// screenshot name, 512 for the open and save dialogs.
constexpr size_t kMaxPath = 260;
constexpr size_t kOpenFileBuffer = 512;

// The text up to its first 0 byte, cut to fit a buffer of the capacity with
// its terminator, never in the middle of a two-byte character.
std::string FitBuffer(const std::string& text, size_t capacity) {
    const size_t length = std::strlen(text.c_str());
    size_t end = 0;
    while (end < length) {
        const size_t n = common::IsLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
        // The >= keeps one byte for the terminator. With capacity 260, a two-byte character at
        // offset 258 would end at 260, so it is dropped whole and 258 bytes remain. A lead byte
        // with nothing after it is dropped too.
        if (end + n > length || end + n >= capacity) break;
        end += n;
    }
    return text.substr(0, end);
}

std::string ToNativeFolder(const std::string& internalFolder) {
    // An empty folder stays empty, so that no path is made up for a caller who set none.
    return internalFolder.empty() ? std::string() : platform::fs::ToNativePath(internalFolder);
}

// A name stays a name; a path with folders is mapped as a path.
std::string ToNativeName(const std::string& internalName) {
    if (internalName.find('\\') != std::string::npos) return platform::fs::ToNativePath(internalName);
    return platform::text::CodePageToUtf8Lossy(internalName);
}

}  // namespace

// "BMP" with "*.bmp" needs 3 + 1 + 5 + 1 + 1 = 11 free bytes but moves m_fill by 10. The closing 0
// is not counted, so the next pair starts on it. The array begins zeroed and nothing is written
// past m_fill, which supplies that 0 without a store. The reserve also keeps m_fill below kBytes,
// so the subtraction cannot wrap.
bool CFilterBuffer::Add(const std::string& description, const std::string& pattern) {
    const size_t d = std::strlen(description.c_str());
    const size_t p = std::strlen(pattern.c_str());
    // Both texts with their terminators, and the closing 0 of the list.
    if (d + 1 + p + 1 + 1 > kBytes - m_fill) return false;
    std::memcpy(m_bytes + m_fill, description.c_str(), d + 1);
    m_fill += d + 1;
    std::memcpy(m_bytes + m_fill, pattern.c_str(), p + 1);
    m_fill += p + 1;
    return true;
}

std::vector<CFilterBuffer::SFilter> CFilterBuffer::Unpack() const {
    std::vector<SFilter> filters;
    size_t at = 0;
    // Bounded by m_fill and not by an empty string, so a pair with an empty description does not
    // end the list early.
    while (at < m_fill) {
        SFilter filter;
        filter.description = m_bytes + at;
        at += filter.description.size() + 1;
        if (at >= m_fill) break;
        filter.pattern = m_bytes + at;
        at += filter.pattern.size() + 1;
        filters.push_back(std::move(filter));
    }
    return filters;
}

// The state the dialogs share, with the open dialog's values as defaults. Texts stay in the code
// page here; Show converts them.
class CCommonFileDlg::CImpl {
public:
    ps::FileDialogKind kind = ps::FileDialogKind::Open;
    bool overwritePrompt = false;
    // The name follows a change of filter (the screenshot dialog).
    bool followsFilter = false;
    // Counts the terminator: 512 accepts a path of at most 511 bytes.
    size_t fileCapacity = kOpenFileBuffer;
    platform::WindowHandle owner = nullptr;
    std::string title;
    std::string initialFolder;
    std::string fileName;
    CFilterBuffer filters;
    uint32_t filterIndex = 0;
    std::string defaultExtension;
};

CCommonFileDlg::CCommonFileDlg(std::unique_ptr<CImpl> impl) : m_impl(std::move(impl)) {}

// Defined here because unique_ptr needs the complete CImpl to delete it.
CCommonFileDlg::~CCommonFileDlg() = default;

void CCommonFileDlg::SetOwner(platform::WindowHandle owner) { m_impl->owner = owner; }

void CCommonFileDlg::SetInitialFolder(const std::string& folder) {
    m_impl->initialFolder = FitBuffer(folder, kMaxPath);
}

// Going through c_str() drops whatever follows the first 0 byte.
void CCommonFileDlg::SetTitle(const std::string& title) { m_impl->title = title.c_str(); }

void CCommonFileDlg::SetFileName(const std::string& fileName) {
    m_impl->fileName = FitBuffer(fileName, m_impl->fileCapacity);
}

bool CCommonFileDlg::AddFilter(const std::string& description, const std::string& pattern) {
    return m_impl->filters.Add(description, pattern);
}

void CCommonFileDlg::SetFilterIndex(uint32_t index) { m_impl->filterIndex = index; }

const std::string& CCommonFileDlg::GetFileName() const { return m_impl->fileName; }

uint32_t CCommonFileDlg::GetFilterIndex() const { return m_impl->filterIndex; }

bool CCommonFileDlg::Show() {
    CImpl& impl = *m_impl;
    ps::SFileDialogRequest request;
    request.kind = impl.kind;
    request.owner = impl.owner;
    request.title = platform::text::CodePageToUtf8Lossy(impl.title);
    request.initialFolder = ToNativeFolder(impl.initialFolder);
    request.fileName = ToNativeName(impl.fileName);
    for (const CFilterBuffer::SFilter& filter : impl.filters.Unpack())
        request.filters.push_back({platform::text::CodePageToUtf8Lossy(filter.description),
                                   platform::text::CodePageToUtf8Lossy(filter.pattern)});
    // The 0 is resolved before the dialog runs; otherwise an answer of 1 would look like a change
    // of filter below.
    request.filterIndex = impl.filterIndex == 0 ? 1 : impl.filterIndex;
    request.overwritePrompt = impl.overwritePrompt;

    ps::SFileDialogAnswer answer;
    if (!ps::GetFileDialogBackend().ShowFileDialog(request, answer)) return false;
    std::string path = platform::fs::NativeToInternal(answer.path);
    // With filter 1 requested and filter 2 answered, the name part "shot.bmp" becomes "shot.jpg".
    // An unchanged filter leaves the typed extension alone.
    if (impl.followsFilter && answer.filterIndex != request.filterIndex)
        path = common::GetFolderPart(path) + CSaveFileNameDlg::OnTypeChange(path, answer.filterIndex);
    // Comes after the filter step, which can strip an extension: for a filter above 2, "shot.bmp"
    // becomes "shot" and then takes the default extension, if one is set.
    if (!impl.defaultExtension.empty() && common::FindExtensionDot(path) < 0)
        path += "." + impl.defaultExtension;
    // Tested last, so that an added extension counts towards the length. On failure the earlier
    // name and filter index stay as they were.
    if (path.size() >= impl.fileCapacity) return false;
    impl.fileName = path;
    impl.filterIndex = answer.filterIndex;
    return true;
}

COpenFileDlg::COpenFileDlg() : CCommonFileDlg(std::make_unique<CImpl>()) {}

CSaveFileDlg::CSaveFileDlg() : CCommonFileDlg(std::make_unique<CImpl>()) {
    Impl().kind = ps::FileDialogKind::Save;
    Impl().overwritePrompt = true;
}

CSaveFileNameDlg::CSaveFileNameDlg() : CCommonFileDlg(std::make_unique<CImpl>()) {
    Impl().kind = ps::FileDialogKind::Save;
    Impl().overwritePrompt = true;
    Impl().followsFilter = true;
    // Set at construction, before a caller's SetFileName can use the capacity to cut a name.
    Impl().fileCapacity = kMaxPath;
    Impl().filterIndex = 1;
}

void CSaveFileNameDlg::SetDefaultExtension(const std::string& extension) { Impl().defaultExtension = extension; }

// "shot.jpg" gives "shot.bmp" for filter 1 and plain "shot" for filter 3. Any folder is dropped,
// so Show puts it back in front.
std::string CSaveFileNameDlg::OnTypeChange(const std::string& typedName, uint32_t filterIndex) {
    std::string name = common::RemoveExtension(common::GetFileName(typedName));
    if (filterIndex == 1) name += ".bmp";
    if (filterIndex == 2) name += ".jpg";
    return name;
}

bool BrowseForFolder(std::string& path, platform::WindowHandle owner, const std::string&, const std::string& title,
                     const std::string& initialFolder) {
    ps::SFileDialogRequest request;
    request.kind = ps::FileDialogKind::Folder;
    request.owner = owner;
    request.title = platform::text::CodePageToUtf8Lossy(title.c_str());
    request.initialFolder = ToNativeFolder(FitBuffer(initialFolder, kMaxPath));
    ps::SFileDialogAnswer answer;
    if (!ps::GetFileDialogBackend().ShowFileDialog(request, answer)) return false;
    std::string chosen = platform::fs::NativeToInternal(answer.path);
    // The longest accepted path has 259 bytes. The caller's path is written only on success.
    if (chosen.size() >= kMaxPath) return false;
    path = chosen;
    return true;
}

}  // namespace win32only
