// The common file dialogs and the folder browser, shown through the file
// dialog back end of the platform layer (platform/services/file_dialog.h).
//
// Paths are the runtime's own (code page, backslashes) on both sides; the
// buffers keep the sizes the runtime was written for, so a chosen path that
// would not fit them is refused as the system's dialog refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/handle.h"

namespace win32only {

// The double-zero-terminated filter list of the dialogs: description, 0,
// pattern, 0 for each filter, one more 0 at the end.
class CFilterBuffer {
public:
    static constexpr size_t kBytes = 1024;

    // Appends the pair (each up to its first 0 byte). False, leaving the
    // buffer as it was, when the pair and the closing 0 would not fit.
    bool Add(const std::string& description, const std::string& pattern);
    // The bytes written so far, without the closing 0.
    const char* Data() const { return m_bytes; }
    size_t GetFill() const { return m_fill; }

    struct SFilter {
        std::string description;
        std::string pattern;
    };
    // The pairs back, in order.
    std::vector<SFilter> Unpack() const;

private:
    char m_bytes[kBytes] = {};
    size_t m_fill = 0;
};

// What the three file dialogs share: the caller sets the owner, the initial
// folder, the title and an initial file name, adds filters, shows the
// dialog and reads the chosen path.
class CCommonFileDlg {
public:
    CCommonFileDlg(const CCommonFileDlg&) = delete;
    CCommonFileDlg& operator=(const CCommonFileDlg&) = delete;
    virtual ~CCommonFileDlg();

    void SetOwner(platform::WindowHandle owner);
    // At most 259 bytes are kept, as the dialog's buffer holds.
    void SetInitialFolder(const std::string& folder);
    void SetTitle(const std::string& title);
    // A name or a full path; cut to what the file buffer holds.
    void SetFileName(const std::string& fileName);
    bool AddFilter(const std::string& description, const std::string& pattern);
    // 1-based; 0 takes the first.
    void SetFilterIndex(uint32_t index);

    // Shows the dialog modally; true with a chosen path, false when it was
    // cancelled or the path does not fit the file buffer.
    bool Show();
    // The chosen path after Show (before it, the initial file name).
    const std::string& GetFileName() const;
    uint32_t GetFilterIndex() const;

    class CImpl;

protected:
    explicit CCommonFileDlg(std::unique_ptr<CImpl> impl);
    CImpl& Impl() { return *m_impl; }

private:
    std::unique_ptr<CImpl> m_impl;
};

// Open: a 512-byte file buffer, read-only box hidden, current folder kept.
class COpenFileDlg : public CCommonFileDlg {
public:
    COpenFileDlg();
};

// Save: as the open dialog, with a prompt before overwriting.
class CSaveFileDlg : public CCommonFileDlg {
public:
    CSaveFileDlg();
};

// The screenshot dialog: a 260-byte file buffer, filter 1 at the start (the
// BMP filter; the second is JPEG), and the typed name following the filter:
// a change of filter gives the name the filter's extension.
class CSaveFileNameDlg : public CCommonFileDlg {
public:
    CSaveFileNameDlg();

    // Without a dot ("bmp"); put on a chosen name that has no extension.
    void SetDefaultExtension(const std::string& extension);

    // The typed name when the filter changes: its file-name part without its
    // extension, then ".bmp" for filter 1 and ".jpg" for filter 2 (nothing
    // for other filters).
    static std::string OnTypeChange(const std::string& typedName, uint32_t filterIndex);
};

// The folder browser for file-system folders, opening at the initial
// folder. True with the chosen folder in path; false when cancelled or the
// folder's path does not fit 260 bytes. The display name is what the browser
// shows for the folder; nothing here needs it.
bool BrowseForFolder(std::string& path, platform::WindowHandle owner, const std::string& displayName,
                     const std::string& title, const std::string& initialFolder);

}  // namespace win32only
