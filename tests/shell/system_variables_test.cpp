#include "shell/system_variables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

// The six operations of one table, so that both tables run the same checks.
struct STable {
    bool (ISystemVariable::*has)(const char*);
    void (ISystemVariable::*set)(const char*, const char*);
    const char* (ISystemVariable::*get)(const char*);
    int (ISystemVariable::*count)();
    const char* (ISystemVariable::*at)(int);
    void (ISystemVariable::*remove)(const char*);
};

const STable kFirst = {&ISystemVariable::HasSystemVariable,      &ISystemVariable::SetSystemVariable,
                       &ISystemVariable::GetSystemVariable,      &ISystemVariable::GetSystemVariableCount,
                       &ISystemVariable::GetSystemVariableAt,    &ISystemVariable::RemoveSystemVariable};
const STable kSecond = {&ISystemVariable::HasSystemVariable2,    &ISystemVariable::SetSystemVariable2,
                        &ISystemVariable::GetSystemVariable2,    &ISystemVariable::GetSystemVariableCount2,
                        &ISystemVariable::GetSystemVariableAt2,  &ISystemVariable::RemoveSystemVariable2};

TEST(SystemVariables, EachTableKeepsNamedTexts) {
    for (const STable* t : {&kFirst, &kSecond}) {
        mainsystem::CSystemVariable object;
        ISystemVariable& vars = object;
        EXPECT_FALSE((vars.*t->has)("Name"));
        EXPECT_STREQ((vars.*t->get)("Name"), "");
        EXPECT_EQ((vars.*t->count)(), 0);

        (vars.*t->set)("Name", "first");
        (vars.*t->set)("Name", "second");  // replaces, adds nothing
        (vars.*t->set)("name", "lower");   // names compare exactly
        (vars.*t->set)("Empty", "");
        EXPECT_TRUE((vars.*t->has)("Name"));
        EXPECT_TRUE((vars.*t->has)("Empty"));
        EXPECT_STREQ((vars.*t->get)("Name"), "second");
        EXPECT_STREQ((vars.*t->get)("name"), "lower");
        EXPECT_EQ((vars.*t->count)(), 3);

        // Positions give values, the same ones while nothing changes.
        std::multiset<std::string> values;
        for (int i = 0; i < 3; ++i) {
            values.insert((vars.*t->at)(i));
            EXPECT_STREQ((vars.*t->at)(i), (vars.*t->at)(i));
        }
        EXPECT_EQ(values, (std::multiset<std::string>{"", "lower", "second"}));
        EXPECT_STREQ((vars.*t->at)(3), "");
        EXPECT_STREQ((vars.*t->at)(-1), "");

        (vars.*t->remove)("Name");
        (vars.*t->remove)("Absent");
        EXPECT_FALSE((vars.*t->has)("Name"));
        EXPECT_EQ((vars.*t->count)(), 2);

        // Null texts are empty ones.
        (vars.*t->set)(nullptr, nullptr);
        EXPECT_TRUE((vars.*t->has)(""));
        EXPECT_STREQ((vars.*t->get)(nullptr), "");
    }
}

TEST(SystemVariables, TheTwoTablesAreIndependent) {
    mainsystem::CSystemVariable vars;
    vars.SetSystemVariable("Shared", "one");
    EXPECT_FALSE(vars.HasSystemVariable2("Shared"));
    EXPECT_EQ(vars.GetSystemVariableCount2(), 0);
    vars.SetSystemVariable2("Shared", "two");
    EXPECT_STREQ(vars.GetSystemVariable("Shared"), "one");
    EXPECT_STREQ(vars.GetSystemVariable2("Shared"), "two");
    vars.RemoveSystemVariable2("Shared");
    EXPECT_TRUE(vars.HasSystemVariable("Shared"));
}

TEST(SystemVariables, TextsStayValidWhileOtherEntriesChange) {
    mainsystem::CSystemVariable vars;
    vars.SetSystemVariable("Keep", "kept value");
    const char* kept = vars.GetSystemVariable("Keep");
    for (int i = 0; i < 100; ++i) vars.SetSystemVariable(("k" + std::to_string(i)).c_str(), "x");
    vars.RemoveSystemVariable("k50");
    EXPECT_STREQ(kept, "kept value");
}

// Sets, removals and reads by position in a fixed pseudo-random order over a
// few dozen names, each read checked against a walk of a plain map from its
// first entry: the position a read starts from must follow every change.
TEST(SystemVariables, PositionsAnswerAsAWalkFromTheFirstWhateverChangesCome) {
    for (const STable* t : {&kFirst, &kSecond}) {
        mainsystem::CSystemVariable object;
        ISystemVariable& vars = object;
        std::map<std::string, std::string> expected;
        uint32_t seed = 12345;
        const auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        for (int step = 0; step < 4000; ++step) {
            const std::string name = "n" + std::to_string(next(48));
            const uint32_t op = next(8);
            if (op < 3) {
                const std::string value = name + "=" + std::to_string(step);
                (vars.*t->set)(name.c_str(), value.c_str());
                expected[name] = value;
            } else if (op < 4) {
                (vars.*t->remove)(name.c_str());
                expected.erase(name);
            } else {
                ASSERT_EQ((vars.*t->count)(), static_cast<int>(expected.size())) << step;
                if (expected.empty()) continue;
                // Mostly the neighbours of the last read, sometimes anywhere.
                const int index = static_cast<int>(next(static_cast<uint32_t>(expected.size())));
                EXPECT_STREQ((vars.*t->at)(index), std::next(expected.begin(), index)->second.c_str())
                    << "step " << step << ", position " << index;
            }
        }
        // Every position both ways once the changes have settled.
        const int count = (vars.*t->count)();
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_STREQ((vars.*t->at)(i), std::next(expected.begin(), i)->second.c_str()) << i;
        for (int i = count; i-- > 0;)
            EXPECT_STREQ((vars.*t->at)(i), std::next(expected.begin(), i)->second.c_str()) << i;
    }
}

// A script reading every position in turn, either way, or setting a name
// that sorts first before each read of the next position: each read takes a
// step or two, where a walk from the first entry took the square of them.
TEST(SystemVariables, ALoopOverThePositionsStepsAFewTimesAPosition) {
    constexpr int kCount = 4096;
    for (const STable* t : {&kFirst, &kSecond}) {
        mainsystem::CSystemVariable object;
        ISystemVariable& vars = object;
        for (int i = 0; i < kCount; ++i) (vars.*t->set)(("m" + std::to_string(10000 + i)).c_str(), "x");
        const uint64_t before = mainsystem::SystemVariablePositionSteps();
        for (int i = 0; i < kCount; ++i) EXPECT_STREQ((vars.*t->at)(i), "x");
        for (int i = kCount; i-- > 0;) EXPECT_STREQ((vars.*t->at)(i), "x");
        // Each new name sorts before every entry read so far.
        for (int i = 0; i < kCount; ++i) {
            (vars.*t->set)(("a" + std::to_string(10000 + i)).c_str(), "y");
            EXPECT_STREQ((vars.*t->at)(2 * i + 1), "x") << i;
        }
        EXPECT_LE(mainsystem::SystemVariablePositionSteps() - before, uint64_t{5} * kCount);
    }
}

}  // namespace
