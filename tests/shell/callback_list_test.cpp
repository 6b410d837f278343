/*
 * Checks who owns an object registered in the callback list and when it is let go. A recording
 * object writes its name to a log the test shares with it on each Release, so the log shows which
 * objects were released and in what order. The reference counts and GetCount show what the list
 * still holds.
 */
#include "shell/callback_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>


namespace {

// Records its releases in a shared log; may register another object when
// released.
class CRecorded final : public IInterface {
public:
    CRecorded(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    virtual ~CRecorded() = default;

    int32_t AddRef() override { return ++refs; }
    // Does not delete the object at zero, so the tests can keep it on the stack and still read
    // refs afterwards.
    int32_t Release() override {
        m_log.push_back(m_name);
        if (addOnRelease) {
            ISetCallback* list = addOnRelease;
            // Cleared before Add, so that a later release of the same object does not register
            // next again.
            addOnRelease = nullptr;
            list->Add(next);
        }
        return --refs;
    }

    int32_t refs = 1;
    ISetCallback* addOnRelease = nullptr;
    IInterface* next = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using Strings = std::vector<std::string>;

TEST(CallbackList, ReleasesInRegistrationOrderAndEmpties) {
    Strings log;
    // Declared before the list, hence destroyed after it: the list's destructor may still call
    // Release on them.
    CRecorded a("a", log), b("b", log), c("c", log);
    mainsystem::CSetCallback list;
    list.Add(&a);
    list.Add(nullptr);
    list.Add(&b);
    list.Add(&c);
    // Four Add calls, three entries: the null pointer is skipped.
    EXPECT_EQ(list.GetCount(), 3);
    // The list took the callers' references over: it added none.
    EXPECT_EQ(a.refs, 1);
    list.ReleaseAll();
    EXPECT_EQ(log, (Strings{"a", "b", "c"}));
    EXPECT_EQ(a.refs, 0);
    EXPECT_EQ(list.GetCount(), 0);
    list.ReleaseAll();
    EXPECT_EQ(log.size(), 3u);
}

TEST(CallbackList, ObjectsAddedDuringTheReleaseWaitForTheNextOne) {
    Strings log;
    CRecorded first("first", log), late("late", log);
    mainsystem::CSetCallback list;
    first.addOnRelease = &list;
    first.next = &late;
    list.Add(&first);
    list.ReleaseAll();
    EXPECT_EQ(log, Strings{"first"});
    EXPECT_EQ(list.GetCount(), 1);
    list.ReleaseAll();
    EXPECT_EQ(log, (Strings{"first", "late"}));
}

TEST(CallbackList, DestructionReleasesWhatIsLeft) {
    Strings log;
    CRecorded a("a", log);
    {
        mainsystem::CSetCallback list;
        list.Add(&a);
    }
    EXPECT_EQ(log, Strings{"a"});
}

}  // namespace
