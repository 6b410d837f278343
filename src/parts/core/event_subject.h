// The one road of every parts GUI event: a subject hands each event to the
// observers registered with it, in registration order, unless the event's
// code is muted or it is a second Created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageMaker;
class CFileImageAnalyser;
}  // namespace fileimage

namespace partsengine {

// One parameter of an event as the script reads it. Only the field of its
// kind carries meaning; kinds outside 1..4 carry none.
struct CGUIMessageVariable {
    enum EKind : int32_t { kInt = 1, kFloat = 2, kBool = 3, kString = 4 };
    int32_t Kind = kInt;
    int32_t IntValue = 0;
    float FloatValue = 0.0f;
    bool BoolValue = false;
    std::string StringValue;

    // "%d", "%f", 0 or 1, the string itself; empty for other kinds.
    std::string ToText() const;
    // The kind as one byte, then the value of its kind (nothing for others).
    void Save(fileimage::CFileImageMaker& maker) const;
    // Below data version 39 the kind is an int32 of which the low byte counts.
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader);
};

// An event: its parameters and its code (0 to 30, the GUI event names).
class IEventArgs {
public:
    virtual void GetVariables(std::vector<CGUIMessageVariable>& out) const = 0;
    virtual int32_t GetType() const = 0;

protected:
    ~IEventArgs() = default;
};

// The identity of whatever raised an event; observers tell senders apart by
// this address.
class IEventSender {
protected:
    ~IEventSender() = default;
};

class IEventObserver {
public:
    virtual void OnEvent(IEventSender* sender, IEventArgs* args) = 0;
    virtual ~IEventObserver() = default;
};

inline constexpr int32_t kEventCreated = 24;

class CEventSubject {
public:
    CEventSubject() = default;
    CEventSubject(const CEventSubject&) = delete;
    CEventSubject& operator=(const CEventSubject&) = delete;
    // A notification still running on this subject stops here.
    virtual ~CEventSubject();

    // Hands the event to every observer registered when the notification
    // starts, with the sender (the default one when null). Codes outside
    // 0..30 and muted codes reach nobody, nor does a second Created. An
    // observer removed while the notification runs is not called any more.
    void Notify(IEventArgs* args, IEventSender* sender = nullptr);

    // Appended unless already present.
    void AddObserver(IEventObserver* observer);
    // The first occurrence; null or an absent observer changes nothing.
    void RemoveObserver(IEventObserver* observer);
    // Appended even when present; how the registry of a block registers.
    void AppendObserver(IEventObserver* observer) { m_observers.push_back(observer); }
    const std::vector<IEventObserver*>& Observers() const { return m_observers; }

    void SetDefaultSender(IEventSender* sender) { m_defaultSender = sender; }
    IEventSender* GetDefaultSender() const { return m_defaultSender; }
    void SetMuted(int32_t code, bool muted);
    bool IsMuted(int32_t code) const;
    // Set by the first Created that passes; never cleared.
    bool IsCreated() const { return m_created; }
    void SetCreated() { m_created = true; }

private:
    struct SNotification;

    std::vector<IEventObserver*> m_observers;
    IEventSender* m_defaultSender = nullptr;
    bool m_created = false;
    bool m_muted[31] = {};
    // The notifications running on this subject, innermost first.
    SNotification* m_running = nullptr;
};

// Two clicks at most 500 ms apart make a double click, raised on the
// subject; the third click starts a new pair.
class CPartsDoubleClickWorker {
public:
    static constexpr int32_t kNotArmed = 501;
    static constexpr int32_t kDoubleClickTime = 500;

    explicit CPartsDoubleClickWorker(CEventSubject* target = nullptr) : subject(target) {}
    virtual ~CPartsDoubleClickWorker() = default;

    // A click at the view position.
    void OnClick(int32_t x, int32_t y);
    // Time since the last input update; a sum that wraps disarms the worker.
    void Advance(int32_t milliseconds);

    int32_t elapsed = kNotArmed;
    CEventSubject* subject;
};

// The events that carry three integers share their parameter list.
class CThreeIntEventArgs : public IEventArgs {
public:
    CThreeIntEventArgs(int32_t a, int32_t b, int32_t c) : values{a, b, c} {}
    virtual ~CThreeIntEventArgs() = default;
    // Three integer variables, in order.
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override;

    int32_t values[3];
};

// An event without parameters.
class CNoParameterEventArgs : public IEventArgs {
public:
    virtual ~CNoParameterEventArgs() = default;
    void GetVariables(std::vector<CGUIMessageVariable>& out) const override { out.clear(); }
};

template <int32_t Code>
class TThreeIntEventArgs final : public CThreeIntEventArgs {
public:
    using CThreeIntEventArgs::CThreeIntEventArgs;
    int32_t GetType() const override { return Code; }
};

template <int32_t Code>
class TNoParameterEventArgs final : public CNoParameterEventArgs {
public:
    int32_t GetType() const override { return Code; }
};

using SMouseClickEventArgs = TThreeIntEventArgs<4>;
using SMouseDoubleClickEventArgs = TThreeIntEventArgs<5>;
using SMouseOnCursorEventArgs = TThreeIntEventArgs<6>;
using SDraggedEventArgs = TThreeIntEventArgs<9>;
using SDropOnEventArgs = TThreeIntEventArgs<12>;
using SDroppedEventArgs = TThreeIntEventArgs<13>;
using SFocusEventArgs = TNoParameterEventArgs<19>;
using SLostFocusEventArgs = TNoParameterEventArgs<20>;
using SCreatedEventArgs = TNoParameterEventArgs<kEventCreated>;

}  // namespace partsengine
