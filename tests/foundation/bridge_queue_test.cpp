/*
 * Checks who owns a posted message and when it is deleted. Test messages write to a list or
 * counter owned by the test as they are destroyed, so the order and number of deletions can be
 * compared after the queue is cleared or destroyed or a taken message is reset. Further tests post
 * from inside a message destructor and from several threads at once.
 */
#include "foundation/bridge_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bridgemessage::CBridgeMessage;
using bridgemessage::CBridgeMessageQueue;

// Records its own deletion.
class CCountedMessage final : public CBridgeMessage {
public:
    // Holds the list by reference, so the list must outlive every message that writes to it.
    CCountedMessage(std::vector<std::string>& deleted, std::string name)
        : m_deleted(deleted), m_name(std::move(name)) {}
    ~CCountedMessage() override { m_deleted.push_back(m_name); }

private:
    std::vector<std::string>& m_deleted;
    std::string m_name;
};

using Names = std::vector<std::string>;

TEST(BridgeMessageQueue, ClearDeletesEachOwnedMessageOnceFrontFirst) {
    // Declared before the queue and therefore destroyed after it, since messages still queued at
    // that point append their names here.
    Names deleted;
    CBridgeMessageQueue queue;
    queue.Post(std::make_unique<CCountedMessage>(deleted, "a"));
    queue.Post(nullptr);  // an empty entry is dropped without a delete
    queue.Post(std::make_unique<CCountedMessage>(deleted, "b"));
    queue.Post(std::make_unique<CCountedMessage>(deleted, "c"));
    queue.Clear();
    EXPECT_EQ(deleted, (Names{"a", "b", "c"}));
    queue.Clear();
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(queue.Take(), nullptr);
}

TEST(BridgeMessageQueue, DestructionClearsAndTakenMessagesBelongToTheTaker) {
    Names deleted;
    std::unique_ptr<CBridgeMessage> taken;
    {
        CBridgeMessageQueue queue;
        queue.Post(std::make_unique<CCountedMessage>(deleted, "first"));
        queue.Post(std::make_unique<CCountedMessage>(deleted, "second"));
        taken = queue.Take();
        ASSERT_NE(taken, nullptr);
        EXPECT_TRUE(deleted.empty());
    }
    // Leaving the scope deletes what was still queued. "first" had already left through Take and
    // survives the queue.
    EXPECT_EQ(deleted, (Names{"second"}));
    taken.reset();
    EXPECT_EQ(deleted, (Names{"second", "first"}));
}

// A message whose destructor posts another: the lock is re-entered and the
// new message is cleared as well.
class CPostingMessage final : public CBridgeMessage {
public:
    CPostingMessage(CBridgeMessageQueue& queue, Names& deleted) : m_queue(queue), m_deleted(deleted) {}
    ~CPostingMessage() override { m_queue.Post(std::make_unique<CCountedMessage>(m_deleted, "posted")); }

private:
    CBridgeMessageQueue& m_queue;
    Names& m_deleted;
};

TEST(BridgeMessageQueue, MessageDestructorMayPostDuringClear) {
    Names deleted;
    CBridgeMessageQueue queue;
    // The front message posts while "after" still waits, so "posted" joins behind it and goes in
    // the same Clear.
    queue.Post(std::make_unique<CPostingMessage>(queue, deleted));
    queue.Post(std::make_unique<CCountedMessage>(deleted, "after"));
    queue.Clear();
    EXPECT_EQ(deleted, (Names{"after", "posted"}));
}

TEST(BridgeMessageQueue, PostsFromSeveralThreadsAreAllKept) {
    struct CNoted final : CBridgeMessage {
        explicit CNoted(std::atomic<int>& n) : count(n) {}
        // Counts deletions, so a message lost or deleted twice would change the total.
        ~CNoted() override { ++count; }
        std::atomic<int>& count;
    };
    std::atomic<int> deletedCount{0};
    CBridgeMessageQueue queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) queue.Post(std::make_unique<CNoted>(deletedCount));
        });
    // Clear must wait for the joins; a post arriving later would be missing from the 4 * 500 =
    // 2000 deletions.
    for (std::thread& t : threads) t.join();
    queue.Clear();
    EXPECT_EQ(deletedCount.load(), 2000);
}

}  // namespace
