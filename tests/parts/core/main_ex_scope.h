// The main EX file for the life of a test: the parts engine's start-up reads
// its motions from it and fails without one.
#pragma once

#include <gtest/gtest.h>

#include "exdata/main_ex_file.h"

namespace partstest {

class CMainEXFileScope {
public:
    CMainEXFileScope() { EXPECT_TRUE(mainexfile::CreateMainEXFile()); }
    ~CMainEXFileScope() { mainexfile::DestroyMainEXFile(); }
    CMainEXFileScope(const CMainEXFileScope&) = delete;
    CMainEXFileScope& operator=(const CMainEXFileScope&) = delete;
};

}  // namespace partstest
