// Event subjects, their observers, and the double-click worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parts/core/event_subject.h"
#include "noting_observer.h"

namespace partstest {
namespace {

using partsengine::CEventSubject;

// Drives an event subject with observers that note what they receive, and checks who hears an
// event, in which order and from which sender. Notify passes an event to the observers in
// registration order, unless its code is muted or out of range or it is a repeated Created. The
// observer list may change, and the subject may even be destroyed, while a notification is
// running. The last test feeds clicks and elapsed time to the double-click worker, which reports
// through the same subject.
class CTestSender final : public partsengine::IEventSender {};

TEST(PartsEvents, ObserversHearEveryEventInRegistrationOrder) {
    CEventSubject subject;
    CTestSender owner, other;
    subject.SetDefaultSender(&owner);
    // Both observers write to one journal, which shows their order relative to each other; their
    // own code lists could not.
    std::vector<std::string> journal;
    CNotingObserver a("a", &journal), b("b", &journal);
    subject.AddObserver(&a);
    partsengine::SMouseClickEventArgs click(1, 2, 3);
    subject.Notify(&click);
    subject.AddObserver(&b);
    subject.AddObserver(&a);  // present: not added again
    partsengine::SFocusEventArgs focus;
    subject.Notify(&focus, &other);
    // The click came before b was added, so it gives one "a"; the focus event gives "a" and then
    // "b". A second entry for a would add another "a" at the end.
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(a.codes, (std::vector<int32_t>{4, 19}));
    // Without a sender argument the default one is reported; an explicit sender takes its place
    // for that event.
    EXPECT_EQ(a.senders[0], &owner);
    EXPECT_EQ(a.senders[1], &other);
    EXPECT_EQ(b.codes, std::vector<int32_t>{19});
}

TEST(PartsEvents, MutedCodesAndTheSecondCreatedReachNobody) {
    CEventSubject subject;
    CNotingObserver o;
    subject.AddObserver(&o);
    subject.SetMuted(24, true);
    partsengine::SCreatedEventArgs created;
    subject.Notify(&created);
    EXPECT_FALSE(subject.IsCreated()) << "a muted Created sets nothing";
    subject.SetMuted(24, false);
    // The muted Created did not count as the first, so this one is delivered and sets the flag;
    // the next is dropped.
    subject.Notify(&created);
    subject.Notify(&created);
    EXPECT_TRUE(subject.IsCreated());
    subject.SetMuted(4, true);
    partsengine::SMouseClickEventArgs click(0, 0, 0);
    subject.Notify(&click);
    partsengine::SFocusEventArgs focus;
    subject.Notify(&focus);
    // Focus is sent twice to show that repeats of other events still arrive. The result is one 24,
    // no 4 and two 19s.
    subject.Notify(&focus);
    EXPECT_EQ(o.codes, (std::vector<int32_t>{24, 19, 19}));
}

TEST(PartsEvents, CodesOutsideTheThirtyOneReachNobody) {
    CEventSubject subject;
    CNotingObserver o;
    subject.AddObserver(&o);
    // Valid codes run from 0 to 30, so 31 and -1 are the nearest values outside.
    partsengine::TThreeIntEventArgs<31> high(0, 0, 0);
    partsengine::TThreeIntEventArgs<-1> low(0, 0, 0);
    subject.Notify(&high);
    subject.Notify(&low);
    EXPECT_TRUE(o.codes.empty());
    // Muting obeys the same range: the request for 31 is ignored and not remembered.
    subject.SetMuted(31, true);
    EXPECT_FALSE(subject.IsMuted(31));
}

TEST(PartsEvents, AnObserverRemovedDuringANotificationIsNotCalled) {
    CEventSubject subject;
    std::vector<std::string> journal;
    auto first = std::make_unique<CNotingObserver>("first", &journal);
    auto doomed = std::make_unique<CNotingObserver>("doomed", &journal);
    CNotingObserver late("late", &journal);
    first->onEvent = [&] {
        // Removed and destroyed while the notification runs: AddressSanitizer
        // would catch a call into it.
        subject.RemoveObserver(doomed.get());
        // The order matters: the subject has to let go of the pointer before the object is
        // destroyed.
        doomed.reset();
        subject.AddObserver(&late);
    };
    subject.AddObserver(first.get());
    subject.AddObserver(doomed.get());
    partsengine::SFocusEventArgs focus;
    subject.Notify(&focus);
    EXPECT_EQ(journal, std::vector<std::string>{"first"}) << "observers added meanwhile wait for the next event";
    // Otherwise the second event would run the removal and the adding again.
    first->onEvent = nullptr;
    subject.Notify(&focus);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(PartsEvents, ASubjectDestroyedDuringANotificationEndsIt) {
    auto subject = std::make_unique<CEventSubject>();
    CNotingObserver killer, after;
    // The subject is destroyed inside its own Notify, which then must touch none of its members on
    // the way out and call no further observer.
    killer.onEvent = [&] { subject.reset(); };
    subject->AddObserver(&killer);
    subject->AddObserver(&after);
    partsengine::SFocusEventArgs focus;
    subject->Notify(&focus);
    EXPECT_EQ(killer.codes.size(), 1u);
    EXPECT_TRUE(after.codes.empty());
}

TEST(PartsEvents, RemovingADoublyRegisteredObserverTakesOneEntry) {
    CEventSubject subject;
    CNotingObserver o;
    // AppendObserver does not look for an existing entry as AddObserver does, so the list now
    // holds o twice.
    subject.AppendObserver(&o);
    subject.AppendObserver(&o);
    subject.RemoveObserver(&o);
    EXPECT_EQ(subject.Observers().size(), 1u);
    // Neither null nor an observer that was never added may take the remaining entry.
    subject.RemoveObserver(nullptr);
    CNotingObserver stranger;
    subject.RemoveObserver(&stranger);
    EXPECT_EQ(subject.Observers().size(), 1u);
}

TEST(PartsEvents, DoubleClicks) {
    CEventSubject subject;
    CNotingObserver o;
    subject.AddObserver(&o);
    struct SCase {
        std::vector<int32_t> clickTimes;
        int doubleClicks;
    };
    // A gap of 500 still counts and 501 does not. A double click uses up both clicks: with 0, 100,
    // 200 the third click only arms again, and a fourth at 300 makes the second pair. With 0, 501,
    // 600 the late click arms anew and the one 99 later completes the pair.
    for (const SCase& c : {SCase{{0, 500}, 1}, SCase{{0, 501}, 0}, SCase{{0, 100, 200}, 1}, SCase{{0, 100, 200, 300}, 2},
                           SCase{{0, 501, 600}, 1}}) {
        o.codes.clear();
        partsengine::CPartsDoubleClickWorker worker(&subject);
        int32_t now = 0;
        for (const int32_t t : c.clickTimes) {
            // The table holds absolute times while Advance takes the time passed since the last
            // call, so 0, 100, 200 is fed as 0, 100, 100.
            worker.Advance(t - now);
            now = t;
            worker.OnClick(10, 20);
        }
        EXPECT_EQ(int(o.codes.size()), c.doubleClicks) << c.clickTimes.size() << " clicks ending at " << now;
    }
    // The double click carries the click's position and 1.
    partsengine::CPartsDoubleClickWorker worker(&subject);
    worker.OnClick(3, 4);
    // The second click completes the pair, and its position is the one reported, not that of the
    // first at 3, 4.
    worker.OnClick(7, 9);
    const std::vector<partsengine::CGUIMessageVariable>& variables = o.lastVariables;
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].IntValue, 7);
    EXPECT_EQ(variables[1].IntValue, 9);
    EXPECT_EQ(variables[2].IntValue, 1);
    EXPECT_EQ(variables[2].Kind, partsengine::CGUIMessageVariable::kInt);
    EXPECT_EQ(variables[2].FloatValue, 0.0f);
    EXPECT_FALSE(variables[2].BoolValue);
    EXPECT_EQ(variables[2].StringValue, "");
    // A sum that wraps disarms.
    worker.elapsed = 10;
    // 10 + INT32_MAX does not fit an int. The worker must end up unarmed, not hold a negative time
    // that would pass as a short gap.
    worker.Advance(INT32_MAX);
    EXPECT_EQ(worker.elapsed, partsengine::CPartsDoubleClickWorker::kNotArmed);
}

}  // namespace
}  // namespace partstest
