#include "foundation/bridge_queue.h"

#include <utility>

namespace bridgemessage {

CBridgeMessageQueue::~CBridgeMessageQueue() { Clear(); }

void CBridgeMessageQueue::Post(std::unique_ptr<CBridgeMessage> message) {
    thread::CCriticalLock lock(m_lock);
    m_queue.push_back(std::move(message));
}

std::unique_ptr<CBridgeMessage> CBridgeMessageQueue::Take() {
    thread::CCriticalLock lock(m_lock);
    if (m_queue.empty()) return nullptr;
    std::unique_ptr<CBridgeMessage> front = std::move(m_queue.front());
    m_queue.pop_front();
    return front;
}

void CBridgeMessageQueue::Clear() {
    thread::CCriticalLock lock(m_lock);
    while (!m_queue.empty()) {
        // Out of the queue before it dies: a destructor that posts again
        // (the lock is recursive) finds the queue in a consistent state.
        std::unique_ptr<CBridgeMessage> front = std::move(m_queue.front());
        m_queue.pop_front();
        front.reset();
    }
}

}  // namespace bridgemessage
