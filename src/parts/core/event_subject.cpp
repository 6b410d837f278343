/*
 * Delivers events from a snapshot of the observer list, so a handler may add or remove observers,
 * raise further events or destroy the subject in mid-delivery. Each running Notify links its stack
 * record into m_running, and RemoveObserver and the destructor walk that chain to correct
 * deliveries under way. The double-click worker raises its event through the same Notify.
 */
#include "parts/core/event_subject.h"

#include <algorithm>

namespace partsengine {

// One notification in progress: the observers registered when it started.
// An observer removed meanwhile is cleared from the copy, so that it is not
// called after it may have been destroyed; the subject's own destruction
// ends the notification.
struct CEventSubject::SNotification {
    std::vector<IEventObserver*> observers;
    SNotification* outer = nullptr;
    bool subjectGone = false;
};

CEventSubject::~CEventSubject() {
    for (SNotification* n = m_running; n; n = n->outer) n->subjectGone = true;
}

void CEventSubject::Notify(IEventArgs* args, IEventSender* sender) {
    const int32_t code = args->GetType();
    // Codes outside the 31 have no mute flag; nothing raises them.
    if (code < 0 || code > 30 || m_muted[code]) return;
    if (code == kEventCreated) {
        if (m_created) return;
        // Set before the observer check, so a Created nobody hears still uses up the single
        // delivery; a muted one does not.
        m_created = true;
    }
    if (m_observers.empty()) return;
    IEventSender* const from = sender ? sender : m_defaultSender;
    SNotification notification;
    notification.observers = m_observers;
    notification.outer = m_running;
    m_running = &notification;
    for (IEventObserver* observer : notification.observers) {
        if (!observer) continue;
        observer->OnEvent(from, args);
        // The subject's memory is gone here, so m_running must not be restored.
        if (notification.subjectGone) return;
    }
    m_running = notification.outer;
}

void CEventSubject::AddObserver(IEventObserver* observer) {
    if (!observer || std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) return;
    m_observers.push_back(observer);
}

void CEventSubject::RemoveObserver(IEventObserver* observer) {
    if (!observer) return;
    const auto at = std::find(m_observers.begin(), m_observers.end(), observer);
    if (at == m_observers.end()) return;
    m_observers.erase(at);
    for (SNotification* n = m_running; n; n = n->outer) {
        const auto copy = std::find(n->observers.begin(), n->observers.end(), observer);
        // Cleared rather than erased, because Notify is still iterating over this vector.
        if (copy != n->observers.end()) *copy = nullptr;
    }
}

void CEventSubject::SetMuted(int32_t code, bool muted) {
    if (code >= 0 && code <= 30) m_muted[code] = muted;
}

bool CEventSubject::IsMuted(int32_t code) const { return code >= 0 && code <= 30 && m_muted[code]; }

void CPartsDoubleClickWorker::OnClick(int32_t x, int32_t y) {
    // Clicks 300 ms apart find elapsed at 300 and raise the event; the reset to 501 makes a third
    // click fail this test and only start again from 0.
    if (elapsed >= 0 && elapsed <= kDoubleClickTime) {
        SMouseDoubleClickEventArgs args(x, y, 1);
        if (subject) subject->Notify(&args, nullptr);
        elapsed = kNotArmed;
        return;
    }
    elapsed = 0;
}

void CPartsDoubleClickWorker::Advance(int32_t milliseconds) {
    // Added as unsigned because signed overflow is undefined; a wrapped sum comes out below
    // elapsed.
    const auto sum = int32_t(uint32_t(elapsed) + uint32_t(milliseconds));
    elapsed = sum < elapsed ? kNotArmed : sum;
}

void CThreeIntEventArgs::GetVariables(std::vector<CGUIMessageVariable>& out) const {
    out.clear();
    for (const int32_t value : values) {
        CGUIMessageVariable v;
        v.Kind = CGUIMessageVariable::kInt;
        v.IntValue = value;
        out.push_back(v);
    }
}

}  // namespace partsengine
