// An event observer for tests: notes each event's code, sender and
// parameters, and can run a step while it hears one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "parts/core/event_subject.h"

namespace partstest {

class CNotingObserver final : public partsengine::IEventObserver {
public:
    explicit CNotingObserver(std::string name = "", std::vector<std::string>* journal = nullptr)
        : m_name(std::move(name)), m_journal(journal) {}
    void OnEvent(partsengine::IEventSender* sender, partsengine::IEventArgs* args) override {
        codes.push_back(args->GetType());
        senders.push_back(sender);
        args->GetVariables(lastVariables);
        if (m_journal) m_journal->push_back(m_name);
        if (onEvent) onEvent();
    }
    std::vector<int32_t> codes;
    std::vector<partsengine::IEventSender*> senders;
    std::vector<partsengine::CGUIMessageVariable> lastVariables;
    std::function<void()> onEvent;

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
};

}  // namespace partstest
