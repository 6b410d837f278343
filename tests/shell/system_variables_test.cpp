#include "shell/system_variables.h"

#include <gtest/gtest.h>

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

}  // namespace
