// A component's three stored forms: the binary component image, the text
// dump and the EX definition. Each holds the common model, the type and
// the view's own properties; reading one replaces the view by a new view of
// the stored type.
#include "exdata/ex_shells.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "parts/core/alpha_clipper_manager.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_component.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_list.h"
#include "parts/core/parts_names.h"

namespace partsengine {

namespace {

enum EPersistenceText : size_t {
    kTextKindSection,
    kTextTypeKey,
    kTextModelFailed,
    kTextTypeError,
    kTextViewFailedBefore,
    kTextViewFailedAfter,
    kPersistenceTextCount,
};

constexpr const char* kPersistenceTextsUtf8[kPersistenceTextCount] = {
    "种类別信息", "组件类型", "共通信息の読み込みに失敗", "组件类型错误", "個別信息【", "】の読み込みに失敗",
};

const CGameTexts<kPersistenceTextCount>& PersistenceTexts() {
    static const CGameTexts<kPersistenceTextCount> texts(kPersistenceTextsUtf8);
    return texts;
}

// From this data version on an image holds the view's saved size.
constexpr int32_t kSizeInImageVersion = 47;
// Above this template format version the type is stored by name.
constexpr int32_t kTypeNameTemplateVersion = 3;
// A model record with short names, the size, the type and a small view record.
constexpr size_t kTypicalImageSize = 512;
// In the old numbering 10 and up stand for the parts view and on.
constexpr int32_t kOldTypeShift = 8;

}  // namespace

bool CGUIComponent::Save(fileimage::CFileImageMaker& maker) const {
    CGUIView* view = GetView();
    if (!view) return false;
    // Built apart, so that a view that refuses leaves nothing behind.
    fileimage::CFileImageMaker image;
    image.Reserve(kTypicalImageSize);
    if (!m_model.Save(image)) return false;
    int32_t width = 0, height = 0;
    view->GetSize(width, height, 1);
    image.WriteInt32(width);
    image.WriteInt32(height);
    image.WriteInt32(view->GetViewType());
    if (!view->SaveModel(image)) return false;
    (void)ChargeState(ComponentRecordCharge(view->GetViewType(), int64_t(image.GetSize())));
    if (IsStateCharging()) (void)ChargeState(view->DrawCharge());
    maker.WriteBytes(image.GetData(), int64_t(image.GetSize()));
    return true;
}

bool CGUIComponent::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader, bool attachGroup) {
    MarkDrawnChanged();
    ReleaseView();
    // Whatever fails, the component keeps a view: a fresh parts view.
    const auto fail = [this] {
        ResetToPartsView();
        return false;
    };
    const size_t start = reader.GetRemaining();
    // Until its type is read, the record is charged as the cheapest one.
    CStateRecordRoom room(reader, [](int64_t type, int64_t bytes) {
        return type < 0 ? LeastComponentRecordCharge(bytes) : ComponentRecordCharge(int32_t(type), bytes);
    }, -1);
    if (!m_model.Load(dataVersion, reader)) return fail();
    if (dataVersion >= kSizeInImageVersion) {
        int32_t width = 0, height = 0;
        if (!reader.ReadInt32(width) || !reader.ReadInt32(height)) return fail();
    }
    uint32_t type = 0;
    if (!reader.ReadUInt32(type) || type > uint32_t(kPartsViewType)) return fail();
    room.SetArgument(type);
    // The view is made only where it fits the image's limit; the record is
    // charged whole once read, as its writer charged it.
    if (!StateChargeRoom(ComponentRecordCharge(int32_t(type), 0))) return fail();
    CGUIView* view = ViewOfType(int32_t(type));
    if (!view || !m_viewEntry.load || !m_viewEntry.load(*view, dataVersion, reader)) return fail();
    if (!ChargeState(ComponentRecordCharge(int32_t(type), int64_t(start - reader.GetRemaining())))) return fail();
    if (IsStateCharging() && !ChargeState(view->DrawCharge())) {
        int32_t width = 0, height = 0;
        view->GetSize(width, height, 1);
        WriteLogString(common::Format("component record: a view of type %d, %d x %d, refused: drawing it passes what "
                                      "the image may make",
                                      int32_t(type), width, height));
        return fail();
    }
    if (type == 9 && attachGroup) RefreshRadioGroup();
    if (m_viewEntry.afterRead) m_viewEntry.afterRead(*view);
    RememberViewSize();
    return true;
}

bool CGUIComponent::DumpText(const std::string& indent, std::string& out, const SDumpContext& context) const {
    CGUIView* view = GetView();
    if (!view) return false;
    const CGameTexts<kPersistenceTextCount>& texts = PersistenceTexts();
    std::string text;
    if (!m_model.DumpText(indent, text, context)) return false;
    text += indent + texts[kTextKindSection] + "\r\n";
    text += indent + "*\t" + texts[kTextTypeKey] + " = \"" + GetPartsTypeName(view->GetViewType()) + "\"\r\n";
    if (!view->DumpModel(indent + "*\t", text, context)) return false;
    out += text;
    return true;
}

int32_t ViewTypeInEX(int32_t templateVersion, const common::CEXTreeReader& tree) {
    const CGameTexts<kPersistenceTextCount>& texts = PersistenceTexts();
    // Without the section every key of it reads as its default.
    const common::CEXTreeReader kind(tree.Find(texts[kTextKindSection].c_str()));
    if (templateVersion > kTypeNameTemplateVersion)
        return FindPartsTypeByName(kind.GetString(texts[kTextTypeKey].c_str(), std::string()));
    const int32_t stored = kind.GetInt(texts[kTextTypeKey].c_str(), 0);
    return stored < 10 ? stored : int32_t(uint32_t(stored) + uint32_t(kOldTypeShift));
}

bool CGUIComponent::LoadFromEX(int32_t componentVersion, int32_t templateVersion, const common::CEXTreeReader& tree,
                               const SEXReadContext& context, std::string& error) {
    MarkDrawnChanged();
    const CGameTexts<kPersistenceTextCount>& texts = PersistenceTexts();
    ReleaseView();
    error.clear();
    const auto fail = [&](std::string reason) {
        error = std::move(reason);
        ResetToPartsView();
        return false;
    };
    if (!m_model.LoadEX(tree, context)) return fail(texts[kTextModelFailed]);
    if (m_model.AlphaClipper != 0 && m_map) m_map->GetAlphaClipperManager().AddUse(m_model.AlphaClipper);

    const common::CEXTreeReader kind(tree.Find(texts[kTextKindSection].c_str()));
    const int32_t type = ViewTypeInEX(templateVersion, tree);
    // Sprite kinds have names but are no component types.
    if (uint32_t(type) > uint32_t(kPartsViewType)) return fail(texts[kTextTypeError]);
    CGUIView* view = ViewOfType(type);
    if (!view || !m_viewEntry.readEX || !m_viewEntry.readEX(*view, kind, context, componentVersion, templateVersion))
        return fail(texts[kTextViewFailedBefore] + GetPartsTypeName(type) + texts[kTextViewFailedAfter]);
    // A script's build of a template charges what the view's first updates
    // draw, as a GUI state load charges it once the record is read.
    if (IsTemplateBuildCharging() && !ChargeState(view->DrawCharge())) {
        int32_t width = 0, height = 0;
        view->GetSize(width, height, 1);
        WriteLogString(common::Format("component data: a view of type %d, %d x %d, refused: drawing it passes what "
                                      "the template may make",
                                      type, width, height));
        return fail(texts[kTextViewFailedBefore] + GetPartsTypeName(type) + texts[kTextViewFailedAfter]);
    }
    if (m_viewEntry.afterRead) m_viewEntry.afterRead(*view);
    RememberViewSize();
    return true;
}

}  // namespace partsengine
