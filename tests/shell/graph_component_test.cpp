/*
 * Checks the graph module's place in the list of component factories and how the supplier hands
 * out its object, which follows the module's create and destroy calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "shell/components.h"

namespace {

// The pixel operations come right after the surfaces they work on.
TEST(GraphComponent, CreatedRightAfterTheSurfaceFactory) {
    const std::vector<mainsystem::SComponentFactory>& factories = mainsystem::GetComponentFactories();
    // The list's size means "not found". Were the surface factory missing, surfaces + 1 would lie
    // past the end and could not equal a graph index that was found.
    size_t surfaces = factories.size(), graph = factories.size();
    for (size_t i = 0; i < factories.size(); ++i) {
        if (std::strcmp(factories[i].name, "SurfaceFactory") == 0) surfaces = i;
        if (std::strcmp(factories[i].name, "Graph") == 0) graph = i;
    }
    ASSERT_LT(graph, factories.size());
    EXPECT_EQ(graph, surfaces + 1);
}

TEST(GraphComponent, TheSupplierHandsOutTheModuleObject) {
    common::CInterfacePtr<mainsystem::CComponentSupplier> supplier(new mainsystem::CComponentSupplier());
    // Begins without an object, whatever ran earlier in this process.
    graph::DestroyGraph();
    EXPECT_EQ(supplier->QueryInterface(kIID_IGraph), nullptr) << "nothing before the factory step";
    ASSERT_TRUE(graph::CreateGraph());
    // The caller owns the reference it is handed.
    common::CInterfacePtr<IGraph> handed(static_cast<IGraph*>(supplier->QueryInterface(kIID_IGraph)));
    EXPECT_EQ(handed.Get(), graph::GetGraph().Get());
    graph::DestroyGraph();
    EXPECT_EQ(supplier->QueryInterface(kIID_IGraph), nullptr);
    ASSERT_TRUE(handed.IsValid());
}

}  // namespace
