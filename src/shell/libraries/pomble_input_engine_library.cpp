/*
 * Answers the script's questions about keys, pointer, wheel and joypads, and decides when the
 * mouse cursor is hidden. The engine looks up the window's services on first need and keeps them
 * until Unbind; calls that find no binding return false or zero. Pad readings are taken at most
 * once between two resets, and input found there reaches the cursor object, as a key does through
 * its own call. The cursor weighs these requests against idle time, menu and window state, and
 * keeps its three settings in a save file.
 */
#include "shell/libraries/pomble_input_engine_library.h"

#include <algorithm>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/usernotice.h"
#include "platform/window/input_devices.h"
#include "platform/window/window.h"
#include "shell/libraries/persistent/persist_file.h"
#include "shell/mainwindow/services.h"
#include "vm/hll_args.h"
#include "vm/library_binding.h"

namespace pomble {

namespace {

constexpr char kMouseCursorTag[] = "AMC";
// Axis ranges of the pad record: thirds of 0 to 65535.
constexpr int32_t kPadLowThird = 21845;
constexpr int32_t kPadHighThird = 43690;
constexpr float kPadAxisDeadZone = 0.2f;
// One unused state, four directions and 32 buttons: 1 + 4 + 32 = 37, the size of
// SJoypadReading::states.
constexpr int kPadStateCount = 37;

int32_t* PombleIntRef(vant3vm::SHLLArg** args, size_t n) {
    const vant3vm::SHLLArg* arg = vant3vm::Arg(args, n);
    return arg ? arg->GetIntRef() : nullptr;
}

std::unique_ptr<CInputEngine>& InputEngineObject() {
    static std::unique_ptr<CInputEngine> engine;
    return engine;
}

}  // namespace

// ---- the cursor

CMouseCursor::CMouseCursor(common::CInterfacePtr<ISaveData> store) : m_store(std::move(store)) {}

CMouseCursor::~CMouseCursor() {
    // The object's share of the display count goes with it.
    Show();
}

bool CMouseCursor::SetValue(int index, int value) {
    // Any nonzero value counts as on. Only the setting in memory changes; Save writes it out.
    if (index < 0 || index >= static_cast<int>(m_settings.size())) return false;
    m_settings[static_cast<size_t>(index)] = value != 0;
    return true;
}

bool CMouseCursor::GetValue(int index, int* value) {
    if (!value || index < 0 || index >= static_cast<int>(m_settings.size())) return false;
    *value = m_settings[static_cast<size_t>(index)] ? 1 : 0;
    return true;
}

// If no timer was ever set, each elapsed time comes out as 0, so neither the idle delay nor the
// rehide delay ever passes.
uint32_t CMouseCursor::Now() const { return m_timer ? m_timer->GetTime() : 0; }

void CMouseCursor::Show() {
    // The platform call steps a counter, so it must be made only when the flag changes. A second
    // Show without this test would unbalance the count.
    if (m_shown) return;
    m_shown = true;
    platform::ShowPointer(true);
}

void CMouseCursor::Hide() {
    if (!m_shown) return;
    m_shown = false;
    platform::ShowPointer(false);
}

// The tests run in order of precedence: outside or inactive window, open menu, hidden by the game,
// then the idle, pad and key rules. Each of the first three returns, so the later rules do not act
// on that tick.
void CMouseCursor::Tick(platform::WindowHandle window) {
    platform::SPoint position{-1, -1};
    const bool read = platform::GetCursorPos(position) && platform::ScreenToClient(window, position);
    const bool moved = position.x != m_lastPosition.x || position.y != m_lastPosition.y;
    // Stored before any early return, so movement is measured from the previous tick even if that
    // one ended early.
    m_lastPosition = position;
    platform::SRect client;
    const bool inside = read && platform::GetClientRect(window, client) && position.x >= client.left &&
                        position.y >= client.top && position.x < client.right && position.y < client.bottom;
    if (!window || platform::GetForegroundWindow() != window || !inside) {
        // Outside the window the cursor is shown even if the game hid it; m_hiddenByGame stays
        // set, and the next tick inside hides it again. Restarting the idle clock keeps time spent
        // outside from counting.
        Show();
        m_hiddenByIdle = false;
        m_lastMove = Now();
        return;
    }
    if (m_menuOpen) {
        Show();
        m_lastMove = Now();
        return;
    }
    if (m_hiddenByGame) {
        Hide();
        return;
    }
    // With the last move at 10000, the first tick at 13000 or later hides the cursor. The
    // difference is unsigned, so it survives the timer's wrap: from 4294966296 to 2000 is still
    // 3000.
    if (m_settings[0]) {
        if (moved) {
            if (m_hiddenByIdle) {
                m_hiddenByIdle = false;
                Show();
            }
            m_lastMove = Now();
        } else if (!m_hiddenByIdle && Now() - m_lastMove >= static_cast<uint32_t>(kCursorIdleDelayMs)) {
            m_hiddenByIdle = true;
            Hide();
        }
    }
    // One movement drops both flags, so a cursor hidden by pad and key together does not need two.
    if ((m_settings[1] && m_hiddenByPad && moved) || (m_settings[2] && m_hiddenByKey && moved)) {
        m_hiddenByPad = false;
        m_hiddenByKey = false;
        Show();
        m_lastMove = Now();
    }
}

void CMouseCursor::HideByPad() {
    if (!m_settings[1] || m_hiddenByPad) return;
    // The stamp is shared with HideByKey. After a hide at 5000, a mouse move at 5200 shows the
    // cursor, pad input at 5900 is ignored, and from 6000 on it may hide again.
    if (Now() - m_lastPadKeyHide < static_cast<uint32_t>(kCursorRehideDelayMs)) return;
    m_hiddenByPad = true;
    Hide();
    m_lastPadKeyHide = Now();
}

void CMouseCursor::HideByKey() {
    if (!m_settings[2] || m_hiddenByKey) return;
    // A recent hide by the pad holds this one back too, since both read and set m_lastPadKeyHide.
    if (Now() - m_lastPadKeyHide < static_cast<uint32_t>(kCursorRehideDelayMs)) return;
    m_hiddenByKey = true;
    Hide();
    m_lastPadKeyHide = Now();
}

void CMouseCursor::SetHiddenByGame(bool hidden) {
    if (hidden == m_hiddenByGame) return;
    m_hiddenByGame = hidden;
    if (hidden) {
        Hide();
        return;
    }
    if (!m_hiddenByPad && !m_hiddenByIdle) Show();
    // Tick does not refresh the idle clock while the game hides the cursor. Without this restart
    // the next tick could hide it again at once.
    m_lastMove = Now();
}

std::vector<uint8_t> CMouseCursor::MakeImage() const {
    fileimage::CFileImageMaker image;
    image.WriteString(kMouseCursorTag);
    image.WriteInt32(kMouseCursorSettingVersion);
    // Written strictly as 0 or 1 and in index order, because ParseImage takes only 1 as on and
    // tells the settings apart by position.
    for (const bool setting : m_settings) image.WriteInt32(setting ? 1 : 0);
    return image.GetVector();
}

bool CMouseCursor::ParseImage(const std::vector<uint8_t>& bytes) {
    // Cleared first, so every failure below leaves all settings off.
    m_settings = {};
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    std::string tag;
    int32_t version = 0;
    if (!image.ReadFixedString(tag, 4) || tag != kMouseCursorTag || !image.ReadInt32(version) || version < 0 ||
        version > kMouseCursorSettingVersion)
        return false;
    // Filled apart from m_settings, so an image cut short after one or two values does not leave a
    // partial mix.
    std::array<bool, 3> read = {};
    // The version is also the index of the last setting stored: version 0 holds one value, version
    // 2 holds three. The check above keeps the index within the array; a higher version needs a
    // larger one.
    for (int i = 0; i <= version; ++i) {
        int32_t value = 0;
        if (!image.ReadInt32(value)) return false;
        read[static_cast<size_t>(i)] = value == 1;
    }
    m_settings = read;
    return true;
}

bool CMouseCursor::Load() {
    // Set even when the file is missing or bad, since it is what lets Save write at all.
    m_loaded = true;
    ISaveData* store = m_store.Get();
    if (!store || !store->Exists(m_fileName)) return true;
    std::vector<uint8_t> bytes;
    // A failed read is a read failure, not a save failure.
    if (!store->Read(m_fileName, bytes) || bytes.empty()) {
        // Makes the next Save move the unread file aside instead of replacing it.
        m_loadFailed = true;
        return usernotice::Error(common::Format(messages::Text(messages::Id::SaveFileReadFailed), m_fileName.c_str()));
    }
    m_loadFailed = !ParseImage(bytes);
    return !m_loadFailed;
}

bool CMouseCursor::Save() {
    if (!m_loaded) return true;
    // m_loadFailed is passed by reference and is cleared there once the new file is written.
    return persistfile::WriteOverDamaged(m_store.Get(), m_fileName, MakeImage(), m_loadFailed);
}

// ---- the joypads

bool ReadJoypadRecord(const int32_t rawAxes[4], const bool buttons[32], SJoypadReading& out) {
    out = SJoypadReading{};
    // A raw X of 10000 sets left, 50000 sets right, and the centre 32768 sets neither. The second
    // axis gives up and down the same way.
    out.states[1] = rawAxes[0] < kPadLowThird ? 1 : 0;
    out.states[2] = rawAxes[0] > kPadHighThird ? 1 : 0;
    out.states[3] = rawAxes[1] < kPadLowThird ? 1 : 0;
    out.states[4] = rawAxes[1] > kPadHighThird ? 1 : 0;
    // Button 0 lands in state 5 and button 31 in state 36, the last one.
    for (int b = 0; b < 32; ++b) out.states[static_cast<size_t>(5 + b)] = buttons[b] ? 1 : 0;
    bool input = std::any_of(out.states.begin(), out.states.end(), [](int32_t s) { return s == 1; });
    for (size_t a = 0; a < 4; ++a) {
        // Centres and scales the value: 0 becomes -1, 32768 becomes 0 and 65535 just under 1.
        out.axes[a] = static_cast<float>(rawAxes[a] - 32768) / 32768.0f;
        // This catches smaller movements than the direction states do: 39322 scales to just over
        // 0.2, though right begins above 43690. It is also the only test that sees the third and
        // fourth axes, which have no states.
        if (out.axes[a] < -kPadAxisDeadZone || out.axes[a] > kPadAxisDeadZone) input = true;
    }
    return input;
}

CJoystick::~CJoystick() { ReleaseDevices(); }

bool CJoystick::Init() {
    if (!m_enabled) return true;
    // Pads from an earlier Init are closed before the system is asked to open them again.
    ReleaseDevices();
    const int count = platform::OpenJoypads();
    // A negative count is treated as no pads; otherwise the cast to size_t would turn it into a
    // huge size.
    m_devices.assign(static_cast<size_t>(std::max(count, 0)), SJoypadReading{});
    return true;
}

void CJoystick::ReleaseDevices() {
    if (!m_devices.empty()) platform::CloseJoypads();
    m_devices.clear();
}

bool CJoystick::Poll() {
    if (!m_enabled) return true;
    bool input = false;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        platform::SJoypadState raw;
        // Foreground access only: an inactive window reads nothing.
        if (!m_acquired || !platform::ReadJoypad(static_cast<int>(i), raw)) {
            // The old reading is wiped, so a button held when the window lost focus or the pad
            // stopped answering does not stay down.
            m_devices[i] = SJoypadReading{};
            continue;
        }
        if (ReadJoypadRecord(raw.axes, raw.buttons, m_devices[i])) input = true;
    }
    // Done once per poll, however many pads gave input. The cursor is held weakly because the
    // engine may already have dropped it, hence the lock.
    if (input) {
        if (m_screensaver) m_screensaver->SetActive(true);
        if (std::shared_ptr<CMouseCursor> cursor = m_cursor.lock()) cursor->HideByPad();
    }
    return true;
}

bool CJoystick::IsButtonDown(int pad, int state) {
    // GetCount is the size of m_devices, so with no pads open every pad number is refused.
    if (pad < 0 || pad >= GetCount() || state < 0 || state >= kPadStateCount) return false;
    return m_devices[static_cast<size_t>(pad)].states[static_cast<size_t>(state)] == 1;
}

float CJoystick::GetAxis(int pad, int axis) {
    if (pad < 0 || pad >= GetCount()) return 0.0f;
    const SJoypadReading& d = m_devices[static_cast<size_t>(pad)];
    switch (axis) {
    case 0: return d.axes[0];
    case 1: return d.axes[1];
    case 2: return d.axes[2];
    // The script's axis 5 is the fourth stored value; 3 and 4 have no source and read as 0.
    case 5: return d.axes[3];
    default: return 0.0f;
    }
}

// ---- the engine

CInputEngine::~CInputEngine() { Unbind(); }

// Called at the start of each query, so a failed attempt is simply retried later. Only the input
// device and the active state are required; the other services may be null and are tested where
// they are used.
bool CInputEngine::Bind() {
    if (m_bound) return true;
    if (!mainsystem::GetMainSystem()) return false;
    auto* inputDevice = mainsystem::QueryService<mainwindow::IInputDevice>(mainwindow::kIID_IInputDevice);
    auto* activeState = mainsystem::QueryService<IWindowActiveState>(kIID_IWindowActive);
    if (!inputDevice || !activeState) return false;
    m_inputDevice = inputDevice;
    m_activeState = activeState;
    // The joystick goes into a counted pointer, while the other services are plain pointers that
    // the engine does not own and must drop in Unbind.
    m_joystick.Assign(mainsystem::QueryService<IJoystick>(mainwindow::kIID_IJoystick));
    m_wheel = mainsystem::QueryService<mainwindow::IMouseWheel>(mainwindow::kIID_IMouseWheel);
    m_cursorPos = mainsystem::QueryService<mainwindow::IMouseCursorPos>(mainwindow::kIID_IMouseCursorPos);
    m_hideByGame = mainsystem::QueryService<IHideMouseCursorByGame>(mainwindow::kIID_IHideMouseCursorByGame);
    m_joypadPolled = false;
    m_bound = true;
    return true;
}

void CInputEngine::Unbind() {
    // Only the engine's share of the cursor is released; it lives on while another holder keeps
    // its shared_ptr. The next GetMouseCursor makes a new object.
    m_cursor.reset();
    m_inputDevice = nullptr;
    m_activeState = nullptr;
    m_wheel = nullptr;
    m_cursorPos = nullptr;
    m_hideByGame = nullptr;
    m_joystick.Reset();
    m_bound = false;
    m_joypadPolled = false;
}

std::shared_ptr<CMouseCursor> CInputEngine::GetMouseCursor() {
    // Made on first use and without Bind, so the cursor can be had before the window's services
    // are.
    if (!m_cursor) m_cursor = std::make_shared<CMouseCursor>(CreateSaveData());
    return m_cursor;
}

bool CInputEngine::IsKeyDown(int virtualKey) {
    if (!Bind() || !m_activeState->IsActive()) return false;
    // F10 to F24 are never reported as held.
    if (virtualKey >= 121 && virtualKey <= 135) return false;
    // 0x8000 is the bit for a key held down; the mask keeps the toggle bit of keys such as Caps
    // Lock from counting.
    return (platform::GetKeyState(virtualKey) & 0x8000) != 0;
}

bool CInputEngine::GetMousePos(int& x, int& y) {
    // Read into locals so that x and y stay untouched when the call fails, unlike GetWheelCounts,
    // which zeroes its outputs first.
    int readX = 0;
    int readY = 0;
    if (!Bind() || !m_inputDevice->GetMousePos(&readX, &readY)) return false;
    x = readX;
    y = readY;
    return true;
}

bool CInputEngine::IsWindowActive() { return Bind() && m_activeState->IsActive(); }

bool CInputEngine::GetWheelCounts(int& forward, int& backward) {
    forward = backward = 0;
    if (!Bind() || !m_wheel) return false;
    forward = m_wheel->GetUpCount();
    backward = m_wheel->GetDownCount();
    return true;
}

void CInputEngine::PollOnce() {
    IJoystick* joystick = m_joystick.Get();
    // The flag holds until kPombleResetJoypad or a rebind, so the button and axis queries in
    // between share one snapshot.
    if (m_joypadPolled || !joystick) return;
    if (joystick->Poll()) m_joypadPolled = true;
}

void CInputEngine::Dispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    using namespace vant3vm;
    // The two that need no binding.
    if (index == kPombleHideCursorByKey) {
        GetMouseCursor()->HideByKey();
        result->SetType(kTypeVoid);
        return;
    }
    if (index == kPombleResetJoypad) {
        m_joypadPolled = false;
        result->SetType(kTypeVoid);
        return;
    }
    const bool bound = Bind();
    switch (index) {
    case kPombleGetCursorPos: {
        int x = 0;
        int y = 0;
        // The result tells whether the position was accepted, but the coordinates are handed out
        // even when it is false, as long as the engine is bound.
        const bool inside = bound && m_inputDevice->GetCursorPos(&x, &y);
        if (int32_t* out = PombleIntRef(args, 0)) *out = bound ? x : 0;
        if (int32_t* out = PombleIntRef(args, 1)) *out = bound ? y : 0;
        result->SetBool(inside);
        return;
    }
    case kPombleSetCursorPos:
        result->SetBool(bound && m_cursorPos && m_cursorPos->SetCursorPos(IntArg(args, 0), IntArg(args, 1)));
        return;
    case kPombleSetHideCursorByGame:
        result->SetBool(bound && m_hideByGame && m_hideByGame->SetHidden(BoolArg(args, 0)));
        return;
    case kPombleIsHideCursorByGame: result->SetBool(bound && m_hideByGame && m_hideByGame->IsHidden()); return;
    case kPombleResetWheel:
        if (bound && m_wheel) m_wheel->Reset();
        result->SetType(kTypeVoid);
        return;
    case kPombleGetWheel: {
        const bool wheel = bound && m_wheel;
        // An argument that is missing or not a reference is skipped, and without a wheel the
        // script's variables are set to 0.
        if (int32_t* out = PombleIntRef(args, 0)) *out = wheel ? m_wheel->GetUpCount() : 0;
        if (int32_t* out = PombleIntRef(args, 1)) *out = wheel ? m_wheel->GetDownCount() : 0;
        result->SetType(kTypeVoid);
        return;
    }
    case kPombleIsKeyDown: result->SetBool(IsKeyDown(IntArg(args, 0))); return;
    case kPombleGetJoypadCount: {
        IJoystick* joystick = bound ? m_joystick.Get() : nullptr;
        result->SetInt(joystick ? joystick->GetCount() : 0);
        return;
    }
    case kPombleIsJoypadDown:
    case kPombleGetJoypadAxis: {
        // Polling comes before the query, or the first one after a reset would answer from the
        // previous snapshot.
        if (bound) PollOnce();
        IJoystick* joystick = bound ? m_joystick.Get() : nullptr;
        if (index == kPombleIsJoypadDown)
            result->SetBool(joystick && joystick->IsButtonDown(IntArg(args, 0), IntArg(args, 1)));
        else
            result->SetFloat(joystick ? joystick->GetAxis(IntArg(args, 0), IntArg(args, 1)) : 0.0f);
        return;
    }
    default: result->SetInvalid(); return;
    }
}

bool CreateInputEngine() {
    // The new engine is built before the old one is destroyed; the old one's destructor then
    // unbinds it.
    InputEngineObject() = std::make_unique<CInputEngine>();
    RegisterInputEngineLibrary();
    return true;
}

void DestroyInputEngine() { InputEngineObject().reset(); }

CInputEngine* GetInputEngine() { return InputEngineObject().get(); }

void InputEngineDispatch(vant3vm::SVMValue* result, unsigned index, vant3vm::SHLLArg** args) {
    // Dispatch writes to result without a test of its own, so null has to be stopped here. With no
    // engine the script gets an invalid result, not false.
    if (result == nullptr) return;
    CInputEngine* engine = GetInputEngine();
    if (index >= kPombleFunctionCount || !engine) {
        result->SetInvalid();
        return;
    }
    engine->Dispatch(result, index, args);
}

void RegisterInputEngineLibrary() {
    static_cast<void>(hllbinder::RegisterDispatcher("PombleInputEngine", &InputEngineDispatch));
}

}  // namespace pomble
