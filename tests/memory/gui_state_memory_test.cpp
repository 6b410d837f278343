// What loading a GUI state image's records really allocates, against what
// its reader and writer charge for them: a component of every view type
// (the real control and parts views, their smallest records, numbers close
// together and one in each registry block) and messages with and without
// parameters. A load given just the writer's figure as its limit loads;
// one byte less is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "alloc_meter.h"
#include "foundation/fileimage.h"
#include "parts/controls/control_views.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_message_list.h"
#include "parts/core/gui_model.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_context.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"
#include "parts/core/view_factory.h"
#include "parts/sprites/parts_view.h"

namespace {

using namespace partsengine;

struct SStateLoadCost {
    bool loaded = false;
    size_t peak = 0;
    int64_t charged = 0;
};

// The load of a record set under a limit, its peak allocation and charge.
template <class TLoad>
SStateLoadCost LoadUnderLimit(int64_t limit, TLoad&& load) {
    SStateLoadCost cost;
    allocmeter::CPeakMeter meter;
    {
        CStateChargeScope charge(limit);
        cost.loaded = load();
        cost.charged = charge.Total();
    }
    cost.peak = meter.PeakBytes();
    return cost;
}

TEST(GUIStateMemory, ARecordLoadAllocatesNoMoreThanItsCharge) {
    RegisterPartsView();
    RegisterControlViews();
    SPartsContext context;
    constexpr int32_t kComponents = 64;
    for (const int32_t spread : {1, kPartsListSize}) {
        for (int32_t type = 0; type < kViewTypeCount; ++type) {
            SCOPED_TRACE("type " + std::to_string(type) + ", numbers " + std::to_string(spread) + " apart");
            std::vector<uint8_t> image;
            int64_t written = 0;
            // What the views draw at their first updates, charged with them.
            int64_t drawn = 0;
            {
                CPartsListMap source(nullptr, &context);
                for (int32_t i = 0; i < kComponents; ++i) {
                    const auto component = source.GetOrCreateComponent(i * spread + 1);
                    component->CreateView(type, 1);
                    drawn += component->GetView()->DrawCharge();
                }
                fileimage::CFileImageMaker maker;
                const CStateChargeScope charge;
                ASSERT_TRUE(source.SaveAll(maker));
                written = charge.Total();
                image = maker.GetVector();
            }
            const auto load = [&] {
                CPartsListMap target(nullptr, &context);
                fileimage::CFileImageAnalyser reader(image.data(), image.size());
                return target.Load(kGUIDataVersion, reader) && target.GetComponentCount() == size_t(kComponents);
            };
            const SStateLoadCost atLimit = LoadUnderLimit(written, load);
            ASSERT_TRUE(atLimit.loaded);
            EXPECT_EQ(atLimit.charged, written);
            EXPECT_LE(atLimit.peak, size_t(written));
            // Close to what the load itself is charged, not a loose bound.
            EXPECT_GE(atLimit.peak, size_t(written - drawn) / 2);
            RecordProperty("type_" + std::to_string(type) + "_" + std::to_string(spread) + "_bytes_per_component",
                           int(atLimit.peak / kComponents));
            EXPECT_FALSE(LoadUnderLimit(written - 1, load).loaded);
        }
    }
    ResetViewTypes();
}

// A string a record copies is made only where the record's charge through
// it fits: a component naming a sound of 8 MiB loads at the writer's
// figure, a byte short of it is refused once read, and where the room left
// is less than the copy alone it is refused before the copy is made.
TEST(GUIStateMemory, ARecordsStringIsCopiedOnlyWithinTheLimit) {
    RegisterPartsView();
    SPartsContext context;
    constexpr size_t kLength = size_t(8) << 20;
    std::vector<uint8_t> image;
    int64_t written = 0;
    {
        CPartsListMap source(nullptr, &context);
        const auto component = source.GetOrCreateComponent(1);
        component->CreateView(kPartsViewType, 1);
        component->GetModel().SoundNames[0] = std::string(kLength, 's');
        fileimage::CFileImageMaker maker;
        const CStateChargeScope charge;
        ASSERT_TRUE(source.SaveAll(maker));
        written = charge.Total();
        image = maker.GetVector();
    }
    const auto load = [&] {
        CPartsListMap target(nullptr, &context);
        fileimage::CFileImageAnalyser reader(image.data(), image.size());
        reader.SetCopyGuard(StateCopyGuard());
        return target.Load(kGUIDataVersion, reader) &&
               target.FindComponent(1)->GetModel().SoundNames[0].size() == kLength;
    };
    struct SRoomCase {
        const char* name;
        int64_t limit;
        bool loads;
        bool copied;
    };
    const SRoomCase cases[] = {
        {"at the writer's figure", written, true, true},
        {"a byte short", written - 1, false, true},
        {"less room than the copy", int64_t(kLength) / 2, false, false},
    };
    for (const SRoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SStateLoadCost cost = LoadUnderLimit(c.limit, load);
        EXPECT_EQ(cost.loaded, c.loads);
        EXPECT_LE(cost.peak, size_t(std::max<int64_t>(c.limit, written)));
        if (!c.copied) {
            EXPECT_LT(cost.peak, kLength);
        }
    }
    ResetViewTypes();
}

TEST(GUIStateMemory, AMessageLoadAllocatesNoMoreThanItsCharge) {
    for (const int32_t parameters : {0, 1, 64}) {
        SCOPED_TRACE(std::to_string(parameters) + " parameters");
        constexpr int32_t kMessages = 4096;
        std::vector<uint8_t> image;
        int64_t written = 0;
        {
            CGUIMessageList source;
            fileimage::CFileImageMaker maker;
            maker.WriteInt32(kMessages);
            const CStateChargeScope charge;
            CGUIMessage message;
            message.Variables.resize(size_t(parameters));
            for (int32_t i = 0; i < kMessages; ++i) message.Save(maker);
            written = charge.Total();
            image = maker.GetVector();
        }
        const auto load = [&] {
            CGUIMessageList target;
            fileimage::CFileImageAnalyser reader(image.data(), image.size());
            return target.LoadList(CGUIMessageList::kMainList, kGUIDataVersion, reader);
        };
        const SStateLoadCost atLimit = LoadUnderLimit(written, load);
        ASSERT_TRUE(atLimit.loaded);
        EXPECT_EQ(atLimit.charged, written);
        EXPECT_LE(atLimit.peak, size_t(written));
        EXPECT_GE(atLimit.peak, size_t(written) / 2);
        EXPECT_FALSE(LoadUnderLimit(written - 1, load).loaded);
    }
}

}  // namespace
