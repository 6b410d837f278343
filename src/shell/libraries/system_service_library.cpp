/*
 * Turns numbered script calls into calls on the main window, the settings objects, the system
 * variables and the machine queries, and writes the answer into the script's result value. A call
 * enters at SystemServiceDispatch, which finds the current CApp and passes the number on;
 * CApp::Dispatch first tries the calls that do not depend on the shared binding, then runs Bind
 * and answers for the bound or the unbound state. CApp keeps what outlives one call: the event
 * queue the window side fills and the script drains, the close-by-script flag, and the backup
 * names that the settings image stores and restores. Until CreateSystemService has run, a
 * dispatched call gets an invalid result.
 */
#include "shell/libraries/system_service_library.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "cg/graph/graph.h"
#include "cg/sprites/sprite_engine.h"
#include "foundation/display_modes.h"
#include "foundation/fileimage.h"
#include "foundation/filesystem.h"
#include "foundation/format.h"
#include "foundation/keyed_hash.h"
#include "foundation/logline.h"
#include "foundation/savedata.h"
#include "foundation/strings.h"
#include "foundation/surface.h"
#include "foundation/system_info.h"
#include "foundation/usernotice.h"
#include "foundation/vm_array_view.h"
#include "graphics/graph_interfaces.h"
#include "graphics/surface_factory.h"
#include "platform/sysinfo/sysinfo.h"
#include "platform/window/window.h"
#include "shell/entry.h"
#include "shell/libraries/pomble_input_engine_library.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/services.h"
#include "shell/system_variables.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace systemservice {

namespace {

// The one owner of the service object, made on first use. GetSystemService hands out a bare
// pointer into it, which goes stale once CreateSystemService replaces the object or
// DestroySystemService resets it.
std::unique_ptr<CApp>& SystemServiceObject() {
    static std::unique_ptr<CApp> app;
    return app;
}

// Null when the argument is absent, so callers test the pointer before writing through it;
// ServiceStringObject follows the same rule.
int32_t* ServiceIntRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}

IString* ServiceStringObject(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetStringObject() : nullptr;
}

// 0 Sunday to 6 Saturday, of a Gregorian date.
int32_t WeekdayOf(int32_t year, int32_t month, int32_t day) {
    // Indexed from January: (month + 11) % 12 maps month 1 to 0 and month 12 to 11.
    static constexpr int32_t kMonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day, at the end of February,
    // adds its day only to dates from March on.
    if (month < 3) --year;
    // For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday. For 1
    // January 2024 the year is 2023 by now, the sum 2514 and the result 1, a Monday.
    return (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[(month + 11) % 12] + day) % 7;
}

// The desktop as the window layer sees it; the bits per pixel of every
// desktop here is 32.
class CServiceDisplay final : public win32only::IDisplayModeProvider {
public:
    common::CSize GetPrimaryScreenSize() override {
        return {platform::GetSystemMetrics(platform::SM_CXSCREEN), platform::GetSystemMetrics(platform::SM_CYSCREEN)};
    }
    int32_t GetDesktopBitsPerPixel() override { return 32; }
    // The object only describes the desktop for the display mode text: it hands out no device,
    // lists no modes and refuses every mode change.
    std::unique_ptr<win32only::IDisplayModeDevice> CreateDevice() override { return nullptr; }
    bool EnumDisplaySettings(int32_t, win32only::SDisplayMode&) override { return false; }
    bool ChangeDisplaySettingsFullScreen(int32_t, int32_t) override { return false; }
    void RestoreDisplaySettings() override {}
};

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero only if that was
// the sole bit: 8 & 7 = 0, but 6 & 5 = 4. The test for a positive value comes first because 0
// would pass the AND.
bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

}  // namespace

CApp::CApp() = default;

// Takes the link back only while it still names this object, so that the end of an older object
// cannot cut off a newer one already registered with the window.
CApp::~CApp() {
    if (mainwindow::GetSystemServiceLink() == this) mainwindow::SetSystemServiceLink(nullptr);
}

// m_bound is set last, so a lookup that fails halfway leaves the object unbound and the next call
// starts again from the top. The success that binds also resets the event queue, the close flag
// and the backup names; later calls return on the first line and leave them alone. Apart from the
// graph, which a CInterfacePtr holds, the services are plain pointers that this class never
// releases.
bool CApp::Bind() {
    if (m_bound) return true;
    if (!mainsystem::GetMainSystem()) return false;
    m_version = mainsystem::QueryService<IGameVersion>(kIID_IGameVersion);
    if (!m_version) return false;
    m_graph = graph::GetGraph();
    if (!m_graph.IsValid()) return false;
    m_dxOption = mainsystem::QueryService<mainwindow::IDXOption>(mainwindow::kIID_IDXOption);
    m_ini = mainsystem::QueryService<IVant0Ini>(kIID_IVant0Ini);
    m_paths = mainsystem::QueryService<IDodudPath>(kIID_IDodudPath);
    m_windowSetting = mainsystem::QueryService<mainwindow::IWindowSetting>(mainwindow::kIID_IWindowSetting);
    m_cursorConfig = mainsystem::QueryService<pomble::IMouseCursorConfig>(mainwindow::kIID_IMouseCursorConfig);
    m_screensaver = mainsystem::QueryService<mainwindow::IDisableScreensaver>(mainwindow::kIID_IDisableScreensaver);
    m_window = mainsystem::QueryService<IMainWindow>(kIID_IMainWindow);
    m_openWeb = mainsystem::QueryService<IOpenWeb>(kIID_IOpenWeb);
    m_variables = mainsystem::QueryService<ISystemVariable>(kIID_ISystemVariable);
    if (!m_dxOption || !m_ini || !m_paths || !m_windowSetting || !m_cursorConfig || !m_screensaver || !m_window ||
        !m_openWeb || !m_variables)
        return false;
    m_events.clear();
    m_closeByScript = false;
    m_backups.clear();
    m_backupNames.clear();
    m_bound = true;
    return true;
}

// Binds before it queues, because the first successful Bind clears m_events and would drop an
// event stored ahead of it. An event carries both fields: an integer event has an empty text, a
// text event the value 0.
bool CApp::PushEvent(int32_t value, const std::string& text) {
    if (!Bind()) return false;
    m_events.push_back({value, text});
    return true;
}

// The order of the writes is the format: ReadSettingsImage reads the same fields in the same
// order, the flag as a single byte. A change to the layout needs a new kSettingsImageVersion, or
// older images would be read wrongly.
std::vector<uint8_t> CApp::MakeSettingsImage() const {
    fileimage::CFileImageMaker image;
    image.WriteInt32(kSettingsImageVersion);
    image.WriteBool(m_closeByScript);
    image.WriteInt32(static_cast<int32_t>(m_backups.size()));
    for (const std::string& name : m_backups) image.WriteString(name);
    return image.GetVector();
}

// A wrong version returns before any member is touched. From there on members are overwritten as
// the reading proceeds, so false can also mean a changed state: an image that breaks off in its
// third name leaves the first two listed.
bool CApp::ReadSettingsImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser image(data, size);
    int32_t version = 0;
    if (!image.ReadInt32(version) || version != kSettingsImageVersion) return false;
    uint8_t flag = 0;
    if (!image.ReadUInt8(flag)) return false;
    // Only the byte 1 counts as set; any other value reads as false.
    m_closeByScript = flag == 1;
    m_backups.clear();
    m_backupNames.clear();
    m_backupLimitTold = false;
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0) return false;
    // An empty name is one byte of the image and some thirty made: a saved
    // array of 256 MiB could list 8 GiB of names.
    if (count > kMaxBackupNames) {
        WriteLogLine("system settings image: lists " + std::to_string(count) + " backup files, more than the " +
                     std::to_string(kMaxBackupNames) + " it may; not read");
        return false;
    }
    // Names are taken as they come, without the duplicate test of AddBackupFile. m_backups can
    // therefore hold a name twice while m_backupNames holds it once, and BackupFiles has to cope
    // with repeats.
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!image.ReadString(name)) return false;
        // Goes into the set before the move on the next line gives the string away.
        m_backupNames.insert(name);
        m_backups.push_back(std::move(name));
    }
    return true;
}

void CApp::AddBackupFile(const std::string& name) {
    // Comes before the limit test, so that adding a known name to a full list is no loss and is
    // not logged as one.
    if (m_backupNames.contains(name)) return;
    // Counts the list and not the set, since MakeSettingsImage writes the list, repeats included,
    // and the reader refuses a count above the limit.
    if (m_backups.size() >= size_t(kMaxBackupNames)) {
        if (!m_backupLimitTold)
            WriteLogLine("AddBackupFile: " + std::to_string(kMaxBackupNames) +
                         " backup files listed already, the most a settings image may list; more are left out");
        m_backupLimitTold = true;
        return;
    }
    m_backupNames.insert(name);
    m_backups.push_back(name);
}

void CApp::BackupFiles() {
    if (m_backups.empty()) return;
    // The time is taken once for the whole run, so all files land in one folder even if the
    // copying passes a second boundary. 5 March 2024, 07:08:09 gives "2024_03_05_07_08_09".
    const mainwindow::SLocalTime t = mainwindow::CurrentLocalTime();
    const std::string folder =
        common::Format("%d_%02d_%02d_%02d_%02d_%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // A name listed again gets what its first copy got, without copying the
    // file again: an image may name one file tens of thousands of times, and
    // in as many spellings (".\" in front, its letters' cases), which reach
    // one file and one copy of it.
    common::NameMap<bool> done;
    // Two maps, because "done" is keyed by the name as listed and "copied" by SaveFileKey. The
    // first saves the file lookup for an exact repeat, the second saves the copy for another
    // spelling of the same file.
    common::NameMap<bool> copied;
    for (const std::string& name : m_backups) {
        // The entry starts as true, so a missing file, which leaves the loop turn early, keeps
        // true and its repeats log no failure.
        const auto [first, isNew] = done.try_emplace(name, true);
        if (isNew) {
            if (!SaveFileExists(name)) continue;
            const auto [file, isNewFile] = copied.try_emplace(SaveFileKey(name), true);
            if (isNewFile) file->second = BackupSaveFile(folder, name);
            first->second = file->second;
        }
        // Runs for repeats too: a file whose copy failed is logged once for each time it is
        // listed.
        if (!first->second) WriteLogLine("バックアップの作成に失敗しました");
    }
}

// Needs a bound object, as m_window and m_graph are used unchecked; Dispatch calls it only after
// Bind succeeded. The screen is captured at full client size, shrunk if the divisor is not 1, then
// copied pixel by pixel into the script's array. At 1280 x 720 with divisor 4 the array gets 320 *
// 180 = 57600 elements.
bool CApp::CaptureScreen(vant3vm::IVMArray* array, int32_t divisor) {
    if (!array || !IsPowerOfTwo(divisor)) return false;
    const int32_t width = m_window->GetClientWidth();
    const int32_t height = m_window->GetClientHeight();
    if (width < 1 || height < 1) return false;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    dalvet::CSpriteEngine* sprites = dalvet::GetSpriteEngine();
    if (!factory.IsValid() || !sprites) return false;
    common::CInterfacePtr<ISurface> full(factory->CreateSurface(width, height, 32));
    if (!full.IsValid()) return false;
    common::CInterfacePtr<ISurface> reduced;
    if (divisor != 1) {
        // The division drops the remainder, 1366 / 4 giving 341, but the stretch copy below still
        // reads the full 1366 columns, so the picture is squeezed and no edge is cut off.
        reduced = common::CInterfacePtr<ISurface>(factory->CreateSurface(width / divisor, height / divisor, 32));
        if (!reduced.IsValid()) return false;
    }
    if (!sprites->CaptureScreen(full.Get())) return false;
    ISurface* final = full.Get();
    if (divisor != 1) {
        m_graph->StretchCopyColor(reduced.Get(), 0, 0, reduced->GetWidth(), reduced->GetHeight(), full.Get(), 0.0f,
                                  0.0f, static_cast<float>(width), static_cast<float>(height));
        final = reduced.Get();
    }
    const int32_t w = final->GetWidth();
    const int32_t h = final->GetHeight();
    if (!array->Resize(w * h)) return false;
    // Each row's address is asked for anew, so nothing is assumed about the distance between rows.
    // Elements lie row after row: at width 320 the pixel x = 5, y = 2 goes to element 645.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = final->GetPixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t pixel = 0;
            // A copy of four bytes reads the pixel without requiring the row to be aligned for a
            // 32-bit integer.
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
            array->SetInt(y * w + x, static_cast<int32_t>(pixel));
        }
    }
    return true;
}

// Picks the script function by its number in two switches: the first returns for each number it
// handles, the rest fall through to the second after Bind. Each case has to set a result, if only
// the void type, before it returns.
void CApp::Dispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    using namespace vant3vm;
    auto intArg = [args](size_t n) { return IntArg(args, n); };
    auto stringArg = [args](size_t n) { return StringArg(args, n); };
    // Those that work unbound first.
    switch (index) {
    case 31: {
        const mainwindow::SLocalTime t = mainwindow::CurrentLocalTime();
        const int32_t values[4] = {t.year, t.month, t.day, WeekdayOf(t.year, t.month, t.day)};
        // Each output is optional by itself: an absent one is skipped and the others are still
        // written.
        for (size_t i = 0; i < 4; ++i)
            if (int32_t* out = ServiceIntRef(args, i)) *out = values[i];
        result->SetType(kTypeVoid);
        return;
    }
    case 32: {
        const mainwindow::SLocalTime t = mainwindow::CurrentLocalTime();
        const int32_t values[3] = {t.hour, t.minute, t.second};
        for (size_t i = 0; i < 3; ++i)
            if (int32_t* out = ServiceIntRef(args, i)) *out = values[i];
        result->SetType(kTypeVoid);
        return;
    }
    case 57: {
        IString* vendor = ServiceStringObject(args, 0);
        int32_t* signature = ServiceIntRef(args, 1);
        int32_t* features = ServiceIntRef(args, 2);
        IString* brand = ServiceStringObject(args, 3);
        // Here all four outputs must be present, since GetCPUInfo takes references to the two
        // integers; with one missing, none is written.
        if (vendor && signature && features && brand) {
            std::string vendorText;
            std::string brandText;
            win32only::GetCPUInfo(vendorText, *signature, *features, brandText);
            vendor->SetString(vendorText.c_str());
            brand->SetString(brandText.c_str());
        }
        result->SetType(kTypeVoid);
        return;
    }
    case 58: {
        int32_t* total = ServiceIntRef(args, 0);
        int32_t* inUse = ServiceIntRef(args, 1);
        if (total && inUse) win32only::GetMemoryStatus(*total, *inUse);
        result->SetType(kTypeVoid);
        return;
    }
    case 59: result->SetString(win32only::GetOSName()); return;
    case 60: {
        CServiceDisplay display;
        result->SetString(win32only::GetDisplayModeText(display));
        return;
    }
    case 61: result->SetString(win32only::GetCountryCode()); return;
    case 62:
        usernotice::SetInWindowMode(true);
        usernotice::SetLogMode(true);
        result->SetType(kTypeVoid);
        return;
    case 66:
        AddBackupFile(stringArg(0));
        result->SetType(kTypeVoid);
        return;
    case 67:
        BackupFiles();
        result->SetType(kTypeVoid);
        return;
    case 68: result->SetString(mainsystem::GetIdentificationText()); return;
    // Whole MiB, rounded down: 10,000,000 bytes give 9.
    case 69: result->SetInt(static_cast<int32_t>(platform::sysinfo::ResidentSetBytes() / (1024 * 1024))); return;
    case 70:
    case 71:
    case 72: {
        // The graphics engine is looked up afresh on each call and is not among the services Bind
        // keeps. The reference taken on the next line holds it until the case returns.
        IGraphEngine* engine = mainsystem::QueryService<IGraphEngine>(mainwindow::kIID_IGraphEngine);
        common::CInterfacePtr<IGraphEngine> held(engine, common::kAddRef);
        if (index == 70) result->SetInt(engine ? engine->GetVideoMemoryUse() : 0);
        if (index == 71) {
            // The colouring pair asks for a bound object as well as an engine; the memory figure
            // above needs only the engine.
            if (engine && Bind()) engine->SetMipColoring(BoolArg(args, 0));
            result->SetType(kTypeVoid);
        }
        if (index == 72) result->SetBool(engine && Bind() && engine->GetMipColoring());
        return;
    }
    default: break;
    }
    // Tried again on every call that gets here, so a script that calls too early gets substitute
    // answers until the services exist. The substitute is mostly false, 0 or an empty text, but
    // some cases below answer true while unbound.
    const bool bound = Bind();
    switch (index) {
    case 0: result->SetInt(bound ? m_version->GetVersion() : 0); return;
    case 1: result->SetCString(bound ? m_ini->GetGameName() : ""); return;
    case 2: result->SetBool(bound && m_window->IsFullScreen()); return;
    case 3: result->SetBool(bound && m_window->LeaveFullScreen()); return;
    case 4: result->SetBool(bound && m_window->EnterFullScreen()); return;
    case 5: result->SetBool(bound && m_window->ResetWindowPlacement()); return;
    case 6: result->SetBool(bound && m_window->Present()); return;
    case 7: result->SetInt(bound ? m_window->GetViewWidth() : 0); return;
    case 8: result->SetInt(bound ? m_window->GetViewHeight() : 0); return;
    case 9: result->SetInt(bound ? m_window->GetClientWidth() : 0); return;
    case 10: result->SetInt(bound ? m_window->GetClientHeight() : 0); return;
    case 11:
        // A missing argument is passed on as scale 0.
        if (bound) m_window->SetScale(args && Arg(args, 0) ? Arg(args, 0)->GetFloat() : 0.0f);
        result->SetType(kTypeVoid);
        return;
    // Unbound, the scale is 1, which agrees with ToViewInt and ToViewFloat returning coordinates
    // unchanged then.
    case 12: result->SetFloat(bound ? m_window->GetScale() : 1.0f); return;
    case 13:
        if (bound) (void)m_window->SetClientSize(intArg(0), intArg(1));
        result->SetType(kTypeVoid);
        return;
    case 14:
        if (bound) (void)m_window->SetWindowPosition(intArg(0), intArg(1));
        result->SetType(kTypeVoid);
        return;
    case 15: result->SetInt(bound ? m_window->GetWindowX() : 0); return;
    case 16: result->SetInt(bound ? m_window->GetWindowY() : 0); return;
    case 17: result->SetBool(bound && CaptureScreen(ArrayArg(args, 0), 1)); return;
    case 18: result->SetBool(bound && CaptureScreen(ArrayArg(args, 0), intArg(1))); return;
    case 19:
        if (bound) m_window->SetFreeSize(BoolArg(args, 0));
        result->SetType(kTypeVoid);
        return;
    case 20: result->SetBool(bound && m_window->IsFreeSize()); return;
    case 21:
        result->SetBool(bound && m_window->SaveScreenImage(stringArg(0).c_str(), intArg(1), intArg(2), intArg(3),
                                                           intArg(4)));
        return;
    case 22:
        if (bound) (void)m_window->SetResizable(BoolArg(args, 0));
        result->SetType(kTypeVoid);
        return;
    case 23: result->SetBool(!bound || m_window->IsResizable()); return;
    // Option 0 is also the one the sprite engine reads through the viewOption function that
    // CMainSystem::InitSpriteEngine gives it.
    case 24: result->SetBool(bound && m_dxOption->SetValue(0, intArg(0))); return;
    case 25: {
        int value = 0;
        // Set back to 0 on failure, so that nothing a failed GetValue may have left behind reaches
        // the script.
        if (!bound || !m_dxOption->GetValue(0, &value)) value = 0;
        result->SetInt(value);
        return;
    }
    case 26: result->SetBool(!bound || m_windowSetting->SetValue(intArg(0), intArg(1))); return;
    case 27: {
        int value = 0;
        // Unbound, the call reports success but leaves the script's variable as it was; the value
        // is stored only after a real read. Case 29 works the same way.
        const bool ok = !bound || m_windowSetting->GetValue(intArg(0), &value);
        if (bound && ok)
            if (int32_t* out = ServiceIntRef(args, 1)) *out = value;
        result->SetBool(ok);
        return;
    }
    case 28: result->SetBool(!bound || m_cursorConfig->SetValue(intArg(0), intArg(1))); return;
    case 29: {
        int value = 0;
        const bool ok = !bound || m_cursorConfig->GetValue(intArg(0), &value);
        if (bound && ok)
            if (int32_t* out = ServiceIntRef(args, 1)) *out = value;
        result->SetBool(ok);
        return;
    }
    case 30: result->SetCString(bound ? m_paths->GetGameFolder() : ""); return;
    case 33: result->SetBool(!bound || mainsystem::GetMainSystem()->IsReloaded()); return;
    case 34: result->SetBool(bound && m_variables->HasSystemVariable(stringArg(0).c_str())); return;
    case 35:
        if (bound) m_variables->SetSystemVariable(stringArg(0).c_str(), stringArg(1).c_str());
        result->SetType(kTypeVoid);
        return;
    case 36: result->SetCString(bound ? m_variables->GetSystemVariable(stringArg(0).c_str()) : ""); return;
    case 37: result->SetInt(bound ? m_variables->GetSystemVariableCount() : 0); return;
    case 38: result->SetCString(bound ? m_variables->GetSystemVariableAt(intArg(0)) : ""); return;
    case 39:
        if (bound) m_variables->RemoveSystemVariable(stringArg(0).c_str());
        result->SetType(kTypeVoid);
        return;
    case 40: result->SetBool(bound && m_variables->HasSystemVariable2(stringArg(0).c_str())); return;
    case 41:
        if (bound) m_variables->SetSystemVariable2(stringArg(0).c_str(), stringArg(1).c_str());
        result->SetType(kTypeVoid);
        return;
    case 42: result->SetCString(bound ? m_variables->GetSystemVariable2(stringArg(0).c_str()) : ""); return;
    case 43: result->SetInt(bound ? m_variables->GetSystemVariableCount2() : 0); return;
    case 44: result->SetCString(bound ? m_variables->GetSystemVariableAt2(intArg(0)) : ""); return;
    case 45:
        if (bound) m_variables->RemoveSystemVariable2(stringArg(0).c_str());
        result->SetType(kTypeVoid);
        return;
    case 46: result->SetInt(0); return;
    case 47:
    case 48:
    case 49: result->SetType(kTypeVoid); return;
    case 50:
    case 51: {
        static constexpr char kManualPage[] = "Manual\\index.html";
        const bool exists = bound && filesystem::FileExists(kManualPage);
        // 51 only reports whether the page exists. 50 goes on to open it under its full path, and
        // does nothing if it is missing.
        if (index == 51) {
            result->SetBool(exists);
            return;
        }
        if (exists) m_openWeb->OpenDocument(filesystem::MakeFullPath(kManualPage).c_str());
        result->SetType(kTypeVoid);
        return;
    }
    case 52: result->SetBool(bound && !m_events.empty()); return;
    case 53:
    case 54: {
        if (!bound || m_events.empty()) {
            result->SetBool(false);
            return;
        }
        // Copied, not referenced, because pop_front destroys the queue's own entry before the
        // fields are used.
        const SEvent event = m_events.front();
        m_events.pop_front();
        // Either call uses up the front event whatever its kind: 53 on a text event stores 0 and
        // the text is gone, 54 on an integer event stores an empty text. An absent output argument
        // does not keep the event in the queue either.
        if (index == 53) {
            if (int32_t* out = ServiceIntRef(args, 0)) *out = event.value;
        } else if (IString* out = ServiceStringObject(args, 0)) {
            out->SetString(event.text.c_str());
        }
        result->SetBool(true);
        return;
    }
    case 55:
        if (bound) m_closeByScript = BoolArg(args, 0);
        result->SetType(kTypeVoid);
        return;
    case 56: result->SetBool(bound && m_closeByScript); return;
    case 63:
        if (bound) m_screensaver->SetActive(true);
        result->SetType(kTypeVoid);
        return;
    case 64: {
        IVMArray* array = ArrayArg(args, 0);
        if (!bound || !array) {
            result->SetBool(false);
            return;
        }
        const std::vector<uint8_t> image = MakeSettingsImage();
        // Rounds up to whole words: an image of 9 bytes takes (9 + 3) / 4 = 3.
        const int32_t words = static_cast<int32_t>((image.size() + 3) / 4);
        bool ok = array->Resize(words);
        for (int32_t i = 0; ok && i < words; ++i) {
            uint32_t word = 0;
            // The lowest byte comes first, so the bytes 1, 0, 0, 0 make the integer 1. The second
            // condition stops at the image's end and leaves the spare bytes of the last word zero.
            for (size_t b = 0; b < 4 && static_cast<size_t>(i) * 4 + b < image.size(); ++b)
                word |= static_cast<uint32_t>(image[static_cast<size_t>(i) * 4 + b]) << (8 * b);
            ok = array->SetInt(i, static_cast<int32_t>(word));
        }
        result->SetBool(ok);
        return;
    }
    case 65: {
        IVMArray* array = ArrayArg(args, 0);
        if (!bound || !array || array->GetCount() < 2) {
            result->SetBool(false);
            return;
        }
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < array->GetCount(); ++i) {
            // An element without an integer behind it reads as 0, which keeps the later bytes in
            // their places.
            const int32_t* word = array->GetIntPointer(i);
            const uint32_t value = word ? static_cast<uint32_t>(*word) : 0;
            // Undoes the packing of case 64. Up to three zero bytes of padding may follow the
            // image; ReadSettingsImage stops after the last name and never looks at them.
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
        }
        result->SetBool(ReadSettingsImage(bytes.data(), bytes.size()));
        return;
    }
    // Every number below kSystemServiceFunctionCount has a case in one of the two switches, so a
    // new function needs both a case and a higher count.
    default: result->SetInvalid(); return;
    }
}

// The order matters: the assignment destroys any earlier object, whose destructor clears the
// window's link, and only then is the link set to the new one.
bool CreateSystemService() {
    SystemServiceObject() = std::make_unique<CApp>();
    mainwindow::SetSystemServiceLink(SystemServiceObject().get());
    RegisterSystemServiceLibrary();
    return true;
}

// The destructor also takes back the window's link. The dispatcher is not unregistered here; it
// answers with an invalid result while there is no object.
void DestroySystemService() { SystemServiceObject().reset(); }

CApp* GetSystemService() { return SystemServiceObject().get(); }

int32_t ToViewInt(int32_t value) {
    CApp* app = GetSystemService();
    IMainWindow* window = app && app->Bind() ? mainsystem::QueryService<IMainWindow>(kIID_IMainWindow) : nullptr;
    const float scale = window ? window->GetScale() : 1.0f;
    // Written as a negated comparison so that a NaN scale is caught along with zero and negative
    // ones, none of which gives a usable integer after the division.
    if (!window || scale == 1.0f || !(scale > 0.0f)) return value;
    // At scale 1.5, 300 becomes 200; at scale 2, -101 becomes -50.
    return static_cast<int32_t>(static_cast<float>(value) / scale);
}

// Keeps the fraction: 101 at scale 2 gives 50.5, where ToViewInt gives 50.
float ToViewFloat(float value) {
    CApp* app = GetSystemService();
    IMainWindow* window = app && app->Bind() ? mainsystem::QueryService<IMainWindow>(kIID_IMainWindow) : nullptr;
    const float scale = window ? window->GetScale() : 1.0f;
    if (!window || scale == 1.0f) return value;
    return value / scale;
}

void SystemServiceDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    if (result == nullptr) return;
    CApp* app = GetSystemService();
    // The check for an object comes with the range check because the dispatcher may be called
    // between two generations, when GetSystemService returns null.
    if (index >= kSystemServiceFunctionCount || !app) {
        result->SetInvalid();
        return;
    }
    app->Dispatch(result, index, args);
}

void RegisterSystemServiceLibrary() {
    // Registers a free function, not the object: it looks the current CApp up on each call, so the
    // registration holds no pointer that a replaced object would leave dangling.
    static_cast<void>(hllbinder::RegisterDispatcher("SystemService", &SystemServiceDispatch));
}

}  // namespace systemservice
