// The GUI state image: the array form, the version check, and the engine's
// save and load of its scenes and of single components.
#include "parts/core/gui_state_image.h"

#include <algorithm>
#include <cstring>

#include "foundation/compression.h"
#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/imemory.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/surface.h"
#include "cg/sprites/sprite.h"
#include "parts/core/game_texts.h"
#include "parts/core/gui_engine.h"
#include "parts/core/gui_state_charge.h"
#include "parts/core/parts_host.h"
#include "vm/obj_type.h"
#include "vm/vm.h"
#include "foundation/vm_array_view.h"

namespace partsengine {

namespace {

constexpr const char* kOldVersionUtf8[] = {"バージョン３４未満の组件数据は加载することが出来ません"};
// Readers take images from this data version on.
constexpr int32_t kOldestStateVersion = 34;

bool IsIntArray(vant3vm::IVMArray* array) {
    return array != nullptr && array->GetElementTypeCode() == vant3vm::kTypeInt;
}

// Element 0, then the bytes four to an element; nothing is touched unless
// the whole array can be had.
bool StoreWords(vant3vm::IVMArray* array, int32_t first, const uint8_t* bytes, size_t size) {
    const uint64_t count = (uint64_t(size) + 3) / 4 + 1;
    if (count > uint64_t(INT32_MAX) || !IsIntArray(array)) return false;
    if (!array->Alloc(int32_t(count))) return false;
    (void)array->SetInt(0, first);
    for (uint64_t i = 1; i < count; ++i) {
        uint8_t word[4] = {0, 0, 0, 0};
        const size_t start = size_t(i - 1) * 4;
        std::memcpy(word, bytes + start, std::min<size_t>(4, size - start));
        const uint32_t value =
            uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24;
        (void)array->SetInt(int32_t(i), int32_t(value));
    }
    return true;
}

// The version at the front of an image, checked.
bool OpenImage(vant3vm::IVMArray* array, std::vector<uint8_t>& bytes, int32_t& version) {
    if (!ReadStateBlob(array, bytes) || bytes.size() < 4) return false;
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    return reader.ReadInt32(version) && CheckStateVersion(version);
}

// The line of an image refused for what loading it makes: the figure that
// passed the limit, and the limit.
void LogLoadPastLimit(int64_t figure) {
    WriteLogLine(common::Format(messages::Text(messages::Id::PartsStateImageMakesTooMuch),
                                common::KiBForLog(uint64_t(figure)), common::KiBForLog(uint64_t(kMaxStateImageSize))));
}

// A load of the image's records from the reader, counted from its unpacked
// bytes on: one that passes the image's limit is refused with a line naming
// the image, the figure and the limit.
template <class TLoad>
bool LoadWithinLimit(size_t unpacked, fileimage::CFileImageAnalyser& reader, TLoad&& load) {
    CStateChargeScope charge(kMaxStateImageSize);
    reader.SetCopyGuard(StateCopyGuard());
    if (ChargeState(int64_t(unpacked)) && load()) return true;
    if (charge.Exceeded()) LogLoadPastLimit(charge.RefusedFigure());
    return false;
}

// The script numbers' record from its two counts, as far as the image
// goes, before anything is read for it: padding after an image is no part
// of it.
int64_t ScriptNumbersRecordSize(int32_t version, const fileimage::CFileImageAnalyser& reader) {
    if (version < 40) return 0;
    fileimage::CFileImageAnalyser peek(reader);
    int32_t used = 0;
    int32_t carried = 0;
    if (!peek.ReadInt32(used) || used < 0 || !peek.Skip(size_t(used) * 4) || !peek.ReadInt32(carried) || carried < 0)
        return int64_t(reader.GetRemaining());
    return std::min(int64_t(8) + int64_t(used) * 4 + int64_t(carried) * 4, int64_t(reader.GetRemaining()));
}

// The bytes an array must hold (after element 0) so that the size a
// compressed image may declare covers its unpacked bytes: at least `held`.
// What loading makes is held to a limit that no padding moves.
int64_t CoveringStoredSize(int64_t held, int64_t unpacked) {
    if (StateImageLimit(held) >= unpacked) return held;
    return std::max(held, (unpacked + kStateImagePerStoredByte - 1) / kStateImagePerStoredByte);
}

// A surface's 32-bit pixels row by row, without the row padding; a surface
// that is not there (or has no such pixels) is the flag 0 alone.
void WriteSurfacePicture(fileimage::CFileImageMaker& image, ISurface* surface) {
    if (!surface || !surface->HasPixels() || surface->GetBitsPerPixel() != 32 || surface->GetWidth() < 0 ||
        surface->GetHeight() < 0) {
        image.WriteUInt8(0);
        return;
    }
    const int32_t width = surface->GetWidth();
    const int32_t height = surface->GetHeight();
    image.WriteUInt8(1);
    image.WriteInt32(width);
    image.WriteInt32(height);
    for (int32_t y = 0; y < height; ++y) image.WriteBytes(surface->GetPixelAddress(0, y), int64_t(width) * 4);
}

}  // namespace

int64_t StateImageLimit(int64_t stored) {
    if (stored < 0) return kMinStateImageLimit;
    return int64_t(common::ProportionalLimit(uint64_t(stored), kStateImagePerStoredByte, kMinStateImageLimit,
                                             kMaxStateImageSize));
}

static_assert(kMaxStateImageSize == int64_t(common::kLoadCostFloor));

bool ReadStateBlob(vant3vm::IVMArray* array, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!IsIntArray(array) || array->GetCount() < 2) return false;
    const int32_t count = array->GetCount();
    std::vector<uint8_t> raw;
    raw.reserve(size_t(count - 1) * 4);
    for (int32_t i = 1; i < count; ++i) {
        const int32_t* element = array->GetIntPointer(i);
        const uint32_t value = element ? uint32_t(*element) : 0;
        for (int shift = 0; shift < 32; shift += 8) raw.push_back(uint8_t(value >> shift));
    }
    const int32_t* head = array->GetIntPointer(0);
    const int32_t declared = head ? *head : 0;
    if (declared == 0) {
        bytes = std::move(raw);
        return true;
    }
    // Refused before anything is allocated for it.
    if (declared < 0) return false;
    const int64_t unpackLimit = StateImageLimit(int64_t(raw.size()));
    if (declared > unpackLimit) {
        WriteLogLine(common::Format(messages::Text(messages::Id::PartsStateImageTooLarge), common::KiBForLog(uint64_t(declared)),
                                    common::KiBForLog(uint64_t(unpackLimit))));
        return false;
    }
    const common::CInterfacePtr<IDecompressor> decompressor = quibb::CreateZlibDecompressor();
    if (!decompressor.IsValid()) return false;
    bytes.resize(size_t(declared));
    if (!quibb::DecompressExact(decompressor.Get(), bytes.data(), declared, raw.data(), int(raw.size()))) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteStateBlobPlain(vant3vm::IVMArray* array, const std::vector<uint8_t>& bytes, int64_t charge) {
    if (bytes.empty()) return true;
    // An image written must load: the reader counts the array's whole
    // words as the image, the last word's spare bytes included, beside the
    // charge, and takes no more than kMaxStateImageSize.
    const int64_t held = int64_t((bytes.size() + 3) / 4 * 4);
    if (charge < 0 || held > kMaxStateImageSize - charge) return false;
    return StoreWords(array, 0, bytes.data(), bytes.size());
}

bool WriteStateBlobCompressed(vant3vm::IVMArray* array, const std::vector<uint8_t>& bytes, int64_t charge) {
    if (bytes.empty()) return true;
    // No reader takes more.
    if (charge < 0 || int64_t(bytes.size()) + charge > kMaxStateImageSize) return false;
    const common::CInterfacePtr<ICompressor> compressor = quibb::CreateZlibCompressor(0);
    if (!compressor.IsValid()) return false;
    const common::CInterfacePtr<IMemory> packed(compressor->Compress(bytes.data(), int(bytes.size())));
    if (!packed.IsValid() || packed->GetSize() < 0) return false;
    const size_t packedSize = size_t(packed->GetSize());
    const int64_t size = int64_t(bytes.size());
    // The array holds whole words: the reader counts the stream so.
    const int64_t held = int64_t((packedSize + 3) / 4 * 4);
    const int64_t covering = CoveringStoredSize(held, size);
    if (covering == held) return StoreWords(array, int32_t(size), packed->GetBuffer(), packedSize);
    // Zeros after the stream's end, which inflating leaves unread, keep a
    // stream that packed tighter than a reader takes within its bound.
    std::vector<uint8_t> padded(size_t(covering), 0);
    std::memcpy(padded.data(), packed->GetBuffer(), packedSize);
    return StoreWords(array, int32_t(size), padded.data(), padded.size());
}

bool CheckStateVersion(int32_t version) {
    if (version >= kOldestStateVersion) return true;
    IVM* vm = mainsystem::QueryService<IVM>(kIID_IVM);
    auto* box = vm ? static_cast<IErrorMsgBox*>(vm->QueryInterface(kIID_IErrorMsgBox)) : nullptr;
    if (box) {
        static const CGameTexts<1> text(kOldVersionUtf8);
        box->Show(text[0].c_str());
    }
    return false;
}

// ---- the engine's images

bool CGUIEngine::WriteSceneImage(fileimage::CFileImageMaker& maker, const CGUIScene& scene, bool filtered,
                                 bool withScriptIds) const {
    maker.WriteInt32(kGUIDataVersion);
    if (!scene.Save(maker, filtered)) return false;
    if (withScriptIds) {
        const size_t start = maker.GetSize();
        m_scriptIds.Save(maker);
        (void)ChargeState(ScriptNumbersCharge(int64_t(maker.GetSize() - start)));
    }
    return true;
}

bool CGUIEngine::StoreImage(vant3vm::IVMArray* array, const fileimage::CFileImageMaker& maker, bool compress,
                            int64_t charge) {
    const std::vector<uint8_t>& bytes = maker.GetVector();
    if (!(compress ? WriteStateBlobCompressed(array, bytes, charge) : WriteStateBlobPlain(array, bytes, charge)))
        return false;
    imageSizeHint = std::max(imageSizeHint, int32_t(std::min<size_t>(bytes.size(), INT32_MAX)));
    return true;
}

bool CGUIEngine::SaveGUIState(vant3vm::IVMArray* array, bool compress) {
    fileimage::CFileImageMaker maker;
    if (imageSizeHint != 0) maker.Reserve(size_t(imageSizeHint));
    const CStateChargeScope charge;
    return WriteSceneImage(maker, *m_mainScene, false, true) && StoreImage(array, maker, compress, charge.Total());
}

bool CGUIEngine::SaveGUIStateNoIds(vant3vm::IVMArray* array) {
    fileimage::CFileImageMaker maker;
    if (imageSizeHint != 0) maker.Reserve(size_t(imageSizeHint));
    const CStateChargeScope charge;
    return WriteSceneImage(maker, *m_mainScene, true, false) && StoreImage(array, maker, true, charge.Total());
}

bool CGUIEngine::LoadGUIState(vant3vm::IVMArray* array) {
    std::vector<uint8_t> bytes;
    int32_t version = 0;
    if (!OpenImage(array, bytes, version)) return false;
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    (void)reader.Skip(4);
    return LoadWithinLimit(bytes.size(), reader, [&] {
        if (!m_mainScene->Load(version, reader)) return false;
        // An image refused for what it makes leaves no half of it behind.
        if (!ChargeState(ScriptNumbersCharge(ScriptNumbersRecordSize(version, reader)))) {
            m_mainScene->ClearAfterFailedLoad();
            return false;
        }
        return m_scriptIds.Load(version, reader);
    });
}

bool CGUIEngine::LoadGUIStateNoIds(vant3vm::IVMArray* array) {
    std::vector<uint8_t> bytes;
    int32_t version = 0;
    if (!OpenImage(array, bytes, version)) return false;
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    (void)reader.Skip(4);
    return LoadWithinLimit(bytes.size(), reader, [&] { return m_secondScene->Load(version, reader); });
}

bool CGUIEngine::SaveComponentState(int32_t number, vant3vm::IVMArray* array) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(kGUIDataVersion);
    const CStateChargeScope charge;
    return m_mainScene->SaveComponent(number, maker) && StoreImage(array, maker, true, charge.Total());
}

bool CGUIEngine::LoadComponentState(int32_t number, vant3vm::IVMArray* array) {
    std::vector<uint8_t> bytes;
    int32_t version = 0;
    if (!OpenImage(array, bytes, version)) return false;
    fileimage::CFileImageAnalyser reader(bytes.data(), bytes.size());
    (void)reader.Skip(4);
    return LoadWithinLimit(bytes.size(), reader,
                           [&] { return m_mainScene->LoadComponent(number, version, reader); });
}

bool CGUIEngine::WriteGUIStateImage(fileimage::CFileImageMaker& image) {
    if (imageSizeHint != 0) image.Reserve(size_t(imageSizeHint));
    const size_t start = image.GetSize();
    // The tool loads the image as the game loads one held plain in an array,
    // so it is held to that load's limit with the same line:
    // its bytes and what loading them makes.
    const CStateChargeScope charge;
    image.WriteInt32(kGUIDataVersion);
    const common::CSize view = GetViewSize();
    image.WriteInt32(view.width);
    image.WriteInt32(view.height);
    if (!m_mainScene->Save(image, false)) return false;
    const size_t numbers = image.GetSize();
    m_scriptIds.Save(image);
    (void)ChargeState(ScriptNumbersCharge(int64_t(image.GetSize() - numbers)));
    const int64_t size = int64_t(image.GetSize() - start);
    imageSizeHint = std::max(imageSizeHint, int32_t(std::min<int64_t>(size, INT32_MAX)));
    if (size + charge.Total() <= kMaxStateImageSize) return true;
    LogLoadPastLimit(size + charge.Total());
    return false;
}

bool CGUIEngine::WriteComponentPictureImage(int32_t number, fileimage::CFileImageMaker& image) {
    image.WriteInt32(kGUIDataVersion);
    const std::shared_ptr<CGUIComponent> component =
        m_mainScene->IsNumberInUse(number) ? m_mainScene->FindComponent(number) : nullptr;
    if (!component) return false;
    CGUIView* view = component->GetView();
    const bool control = view && view->GetViewType() < kPartsViewType;
    for (int32_t state = 1; state <= 3; ++state) {
        if (control && state != 1) {
            image.WriteInt32(0);
            continue;
        }
        std::vector<dalvet::CSprite*> sprites;
        component->CollectSprites(state, sprites);
        std::vector<ISurface*> surfaces;
        for (const dalvet::CSprite* sprite : sprites) {
            ISurface* surface = sprite ? sprite->Surface() : nullptr;
            if (std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end()) surfaces.push_back(surface);
        }
        image.WriteInt32(int32_t(surfaces.size()));
        for (ISurface* surface : surfaces) WriteSurfacePicture(image, surface);
    }
    return true;
}

}  // namespace partsengine
