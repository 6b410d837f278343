// A locked first-in first-out queue of owned messages for handing work
// between parts of the system.
#pragma once

#include <deque>
#include <memory>

#include "foundation/thread.h"

namespace bridgemessage {

// A message travels as an object of a class derived from this one.
class CBridgeMessage {
public:
    virtual ~CBridgeMessage() = default;
};

class CBridgeMessageQueue {
public:
    CBridgeMessageQueue() = default;
    // Clears the queue: the messages still in it are deleted.
    virtual ~CBridgeMessageQueue();
    CBridgeMessageQueue(const CBridgeMessageQueue&) = delete;
    CBridgeMessageQueue& operator=(const CBridgeMessageQueue&) = delete;

    // Appends a message, which the queue then owns; a null one is kept as an
    // empty entry.
    void Post(std::unique_ptr<CBridgeMessage> message);
    // The front message handed to the caller; null when the queue is empty or
    // the front entry is empty.
    std::unique_ptr<CBridgeMessage> Take();
    // Deletes every message, front first, under the lock.
    void Clear();

private:
    thread::CCriticalSection m_lock;
    std::deque<std::unique_ptr<CBridgeMessage>> m_queue;
};

}  // namespace bridgemessage
