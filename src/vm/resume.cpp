// Resume images: tag "RSM", version, key, comments, then the body (code
// position, value stack, the four call stacks, the heap).
#include "vm/resume.h"

#include <algorithm>
#include <limits>

#include "foundation/fileimage.h"
#include "foundation/format.h"
#include "foundation/logline.h"
#include "foundation/messages.h"
#include "foundation/size_limits.h"
#include "foundation/strings.h"
#include "foundation/usernotice.h"
#include "vm/ain_file.h"
#include "vm/fixed_int_stack.h"
#include "vm/heap/page_table.h"
#include "vm/heap/vm_views.h"
#include "vm/instr_call.h"
#include "vm/memory_storage.h"
#include "vm/obj_type.h"
#include "vm/store_names.h"
#include "vm/vm.h"

namespace vant3vm {

namespace {

using messages::Id;
using messages::Text;

const char* const kTag = "RSM";
const char* const kResumeSave = "system.ResumeSave";
const char* const kResumeLoad = "system.ResumeLoad";
const char* const kResumeWriteComment = "system.ResumeWriteComment";
// The return-stack markers below main and below the global constructor:
// the only code positions that are not positions in the code.
constexpr int32_t kMainMarker = -1;
constexpr int32_t kConstructorMarker = -2;

// Memory names never reach the disk; any other name must stay inside the
// save folder (refused with a notice).
bool IsAcceptedName(const std::string& name) {
    return CMemoryStorage::IsMemoryName(name) || IsConfinedStoreName(name);
}

// Tag, version and key of an image; the image is left after the key.
bool ReadHeader(fileimage::CFileImageAnalyser& image, const std::string& key, int32_t& version) {
    std::string tag;
    std::string imageKey;
    return image.ReadString(tag) && tag == kTag && image.ReadInt32(version) && image.ReadString(imageKey) &&
           imageKey == key;
}

bool RefuseComments(const std::string& name) {
    WriteLogLine(common::Format(Text(Id::ResumeCommentsPastLimit), name, CResumeFile::kMaxComments,
                                common::KiBForLog(CResumeFile::kMaxCommentBytes)));
    return false;
}

// The comments' text together, asked before each is copied.
class CCommentTextGuard final : public fileimage::ICopyGuard {
public:
    bool AllowCopy(size_t length, size_t) override {
        if (length > CResumeFile::kMaxCommentBytes - m_bytes) {
            m_refused = true;
            return false;
        }
        m_bytes += length;
        return true;
    }
    bool IsRefused() const { return m_refused; }

private:
    size_t m_bytes = 0;
    bool m_refused = false;
};

// Each comment takes at least its 0 byte, so a count the bytes left cannot
// hold is refused before anything is reserved; a count or a text past the
// comments' limits is refused, with a line naming the file, before the
// comment that passes them is copied.
bool ReadComments(fileimage::CFileImageAnalyser& image, std::vector<std::string>* comments, const std::string& name) {
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0 || static_cast<uint64_t>(count) > image.GetRemaining()) return false;
    if (count > CResumeFile::kMaxComments) return RefuseComments(name);
    CCommentTextGuard guard;
    image.SetCopyGuard(&guard);
    bool read = true;
    for (int32_t i = 0; i < count && read; ++i) {
        std::string text;
        read = image.ReadString(text);
        if (read && comments) comments->push_back(std::move(text));
    }
    image.SetCopyGuard(nullptr);
    if (guard.IsRefused()) return RefuseComments(name);
    return read;
}

bool WithinCommentLimits(const std::vector<std::string>& comments) {
    if (comments.size() > static_cast<size_t>(CResumeFile::kMaxComments)) return false;
    size_t bytes = 0;
    for (const std::string& text : comments) {
        // The reader counts a text up to its first 0 byte, as it is stored.
        const size_t length = std::min(text.size(), text.find('\0'));
        if (length > CResumeFile::kMaxCommentBytes - bytes) return false;
        bytes += length;
    }
    return true;
}

void WriteHeader(fileimage::CFileImageMaker& image, int32_t version, const std::string& key,
                 const std::vector<std::string>& comments) {
    image.WriteString(kTag);
    image.WriteInt32(version);
    image.WriteString(key);
    image.WriteInt32(static_cast<int32_t>(comments.size()));
    for (const std::string& text : comments) image.WriteString(text);
}

// The version and every byte after the comment list of an image of that key,
// and what loading the whole image costs beside its own bytes.
bool ReadResumeBody(const std::string& name, const std::string& key, int32_t& version, std::vector<uint8_t>& body,
                    uint64_t& heapCost, CMemoryStorage& store) {
    std::vector<uint8_t> bytes;
    SLoadBounds bounds;
    if (!store.Read(name, bytes, true, &bounds)) return false;
    heapCost = bounds.cost > bytes.size() ? bounds.cost - bytes.size() : 0;
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    int32_t imageVersion = 0;
    if (!ReadHeader(image, key, imageVersion) || imageVersion < CResumeFile::kCommentVersion) return false;
    if (!ReadComments(image, nullptr, name)) return false;
    version = imageVersion;
    body.assign(bytes.end() - static_cast<std::ptrdiff_t>(image.GetRemaining()), bytes.end());
    return true;
}

bool WriteCodePosition(fileimage::CFileImageMaker& image, CStrellVM& vm, int32_t offset) {
    image.WriteInt32(offset);
    if (offset < 0) return true;
    const SFunction* function = vm.GetAinFile().FindFunctionByAddress(offset);
    if (!function) {
        usernotice::Error(Text(Id::ResumeIPConvertFailed));
        return false;
    }
    image.WriteString(function->signature);
    image.WriteInt32(offset - function->address);
    image.WriteInt32(function->checksum);
    return true;
}

void WriteIntStack(fileimage::CFileImageMaker& image, const memory::CFastIntVector& stack) {
    const uint32_t count = stack.GetCount();
    image.WriteInt32(static_cast<int32_t>(count));
    image.WriteBytes(stack.GetData(), static_cast<int64_t>(count) * 4);
}

bool ReadIntStack(fileimage::CFileImageAnalyser& image, common::CLoadBudget& budget, std::vector<int32_t>& words) {
    int32_t count = 0;
    if (!image.ReadInt32(count) || count < 0 || static_cast<uint64_t>(count) * 4 > image.GetRemaining()) return false;
    if (!budget.ChargeBlock(uint64_t(count) * 4)) return false;
    words.resize(static_cast<size_t>(count));
    return image.ReadInt32Array(words);
}

bool WriteReturnStack(fileimage::CFileImageMaker& image, CStrellVM& vm) {
    const CFixedIntStack& stack = vm.GetReturnStack();
    image.WriteInt32(stack.GetDepth());
    for (int32_t i = 0; i < stack.GetDepth(); ++i)
        if (!WriteCodePosition(image, vm, stack.At(i))) return false;
    return true;
}

// The machine's call stacks, which it exposes read-only: only a resume load
// replaces them wholesale, and the machine object itself is never const.
CFixedIntStack& Writable(const CFixedIntStack& stack) { return const_cast<CFixedIntStack&>(stack); }

// What the load call leaves when the user goes on after a refused image:
// the declared result of a failed load, so that the stack stays balanced and
// the script cannot take it for the 0 of a restored machine.
void PushFailedLoadResult(CStrellVM& vm) {
    const SHLLFunction* function = vm.GetAinFile().GetHLLFunction(0, 1);
    if (!function) return;
    const CObjType& type = function->returnType;
    if (type.code == kTypeVoid) return;
    const int32_t count = type.GetSlotCount();
    for (int32_t i = 0; i < count; ++i) {
        const bool zeroFirst = type.code == kTypeBool || type.code == kTypeFloat;
        (void)vm.GetValueStack().PushBack(i == 0 && !zeroFirst ? -1 : 0);
    }
}

}  // namespace

// ---- save

bool CResumeFile::Save(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store) {
    m_crcMismatch = 0;
    m_crcMessage.clear();
    if (!IsAcceptedName(name)) return false;
    std::vector<std::string> comments;
    (void)ReadResumeComments(name, key, comments, store);

    fileimage::CFileImageMaker image;
    WriteHeader(image, kVersion, key, comments);
    if (!WriteCodePosition(image, vm, vm.GetCodeOffset())) return false;
    WriteIntStack(image, vm.GetValueStack());
    vm.GetLocalPageStack().Save(image);
    vm.GetCallKindStack().Save(image);
    vm.GetStructPageStack().Save(image);
    if (!WriteReturnStack(image, vm)) return false;
    if (!vm.GetPageTable().Save(image)) return false;
    // What Load will charge, so that the stored image is padded to cover it.
    const uint64_t loadCost = image.GetSize() + common::HeapBlockCost(uint64_t(vm.GetValueStack().GetCount()) * 4) +
                              vm.GetPageTable().ImageLoadCharge();
    return store.Write(name, image.GetVector(), true, loadCost);
}

void SystemResumeSave(CStrellVM& vm) {
    int32_t words[2] = {-1, -1};  // slot on top, then the page
    if (!vm.PopWords(words, 2)) {
        vm.RaiseInstructionError(kResumeSave, Text(Id::VMStackUnderflow));
        return;
    }
    const int32_t slot = words[0];
    const int32_t page = words[1];
    const std::string name = vm.PopString(kResumeSave);
    const std::string key = vm.PopString(kResumeSave);
    if (vm.IsHalted()) return;

    CResumeFile file;
    const bool saved = file.Save(name, vm, key, vm.GetMemoryStorage());
    if (!vm.GetPageTable().SetVariable(page, slot, saved ? 1 : 0)) {
        vm.RaiseRangeError(kResumeSave, page, slot);
        return;
    }
    (void)vm.GetValueStack().PushBack(1);
}

// ---- load

bool CResumeFile::ReadCodePosition(fileimage::CFileImageAnalyser& image, CStrellVM& vm, int32_t& offset) {
    int32_t stored = 0;
    if (!image.ReadInt32(stored)) return false;
    if (stored < 0) {
        offset = stored;
        return true;
    }
    std::string signature;
    int32_t inner = 0;
    int32_t checksum = 0;
    if (!image.ReadString(signature) || !image.ReadInt32(inner) || !image.ReadInt32(checksum)) return false;
    const CAinFile& ain = vm.GetAinFile();
    int32_t number = -1;
    if (!ain.FindFunctionIndex(signature, number)) return false;
    const SFunction* function = ain.GetFunction(number);
    if (!function) return false;
    if (function->checksum != checksum) {
        m_crcMismatch = 1;
        m_crcMessage = common::Format(Text(Id::ResumeCrcDetail), signature, static_cast<uint32_t>(function->checksum),
                                      static_cast<uint32_t>(checksum));
        return false;
    }
    // The position must lie inside that very function: a damaged image must
    // not send the machine before the code or into another function.
    const int64_t position = int64_t{function->address} + inner;
    if (inner < 0 || position > std::numeric_limits<int32_t>::max()) return false;
    const int32_t result = static_cast<int32_t>(position);
    if (!vm.IsCodeOffset(result) || ain.FindFunctionByAddress(result) != function) return false;
    offset = result;
    return true;
}

bool CResumeFile::ReadReturnStack(fileimage::CFileImageAnalyser& image, CStrellVM& vm, CFixedIntStack& stack) {
    int32_t depth = 0;
    if (!image.ReadInt32(depth) || depth < 0 || depth > CFixedIntStack::kCapacity) return false;
    stack.Reset();
    for (int32_t i = 0; i < depth; ++i) {
        int32_t offset = 0;
        if (!ReadCodePosition(image, vm, offset)) return false;
        if (offset < 0 && offset != kMainMarker && offset != kConstructorMarker) return false;
        (void)stack.Push(offset);
    }
    return true;
}

bool CResumeFile::Load(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store) {
    if (LoadWhole(name, vm, key, store)) return true;
    store.NoteFailedLoad(name);
    return false;
}

bool CResumeFile::LoadWhole(const std::string& name, CStrellVM& vm, const std::string& key, CMemoryStorage& store) {
    m_crcMismatch = 0;
    m_crcMessage.clear();
    if (!IsAcceptedName(name)) return false;
    std::vector<uint8_t> bytes;
    SLoadBounds bounds;
    if (!store.Read(name, bytes, true, &bounds)) return false;
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    int32_t version = 0;
    if (!ReadHeader(image, key, version) || version != kVersion || !ReadComments(image, nullptr, name)) return false;
    // The unpacked image, the value stack's words and the heap it builds
    // together stay within the file's share of its stored bytes.
    common::CLoadBudget budget(bounds.limit);
    const auto refused = [&] { return RefuseLoadPastLimit(name, budget); };
    if (!budget.Charge(bytes.size())) return refused();

    int32_t ip = -1;
    if (!ReadCodePosition(image, vm, ip) || ip < 0) return false;
    std::vector<int32_t> values;
    if (!ReadIntStack(image, budget, values)) return refused();
    // Depths above the stacks' capacity are refused by their Load.
    CFixedIntStack localPages;
    CFixedIntStack callKinds;
    CFixedIntStack structPages;
    CFixedIntStack returns;
    if (!localPages.Load(image) || !callKinds.Load(image) || !structPages.Load(image)) return false;
    if (!ReadReturnStack(image, vm, returns)) return false;
    // Room for the value stack first: nothing may fail after the heap swap.
    memory::CFastIntVector& stack = vm.GetValueStack();
    const uint32_t oldCount = stack.GetCount();
    if (!stack.Resize(std::max(oldCount, static_cast<uint32_t>(values.size())))) return false;
    (void)stack.Resize(oldCount);
    // The heap is built aside and swapped in only when all of it was read;
    // the global page gets the code file's variable list back.
    if (!vm.GetPageTable().Load(image, &budget)) return refused();

    (void)stack.Resize(static_cast<uint32_t>(values.size()));
    std::copy(values.begin(), values.end(), stack.GetData());
    Writable(vm.GetLocalPageStack()).Assign(localPages);
    Writable(vm.GetCallKindStack()).Assign(callKinds);
    Writable(vm.GetStructPageStack()).Assign(structPages);
    Writable(vm.GetReturnStack()).Assign(returns);
    return vm.JumpTo(ip, kResumeLoad);
}

void SystemResumeLoad(CStrellVM& vm) {
    const std::string name = vm.PopString(kResumeLoad);
    const std::string key = vm.PopString(kResumeLoad);
    if (vm.IsHalted()) return;

    CResumeFile file;
    if (file.Load(name, vm, key, vm.GetMemoryStorage())) {
        if (!vm.RefreshLocalPage() || !vm.RefreshStructPage()) return;
        vm.GetPageTable().RebuildFreeList();
        (void)vm.GetValueStack().PushBack(0);
        return;
    }
    if (file.IsCrcMismatch()) {
        const std::string detail =
            vm.IsDebugMode() ? common::Format(Text(Id::ResumeCrcDebugDetail), file.GetCrcMessage()) : std::string();
        if (vm.ReportError(common::Format(Text(Id::ResumeCrcMismatch), name, detail))) PushFailedLoadResult(vm);
        return;
    }
    vm.RaiseError(common::Format(Text(Id::ResumeLoadFailed), name));
}

void InstallResumeCalls() { SetResumeCalls(&SystemResumeSave, &SystemResumeLoad); }

// ---- comments

bool ReadResumeComments(const std::string& name, const std::string& key, std::vector<std::string>& comments,
                        CMemoryStorage& store) {
    comments.clear();
    if (!IsAcceptedName(name)) return false;
    std::vector<uint8_t> bytes;
    if (!store.Read(name, bytes, true)) return false;
    fileimage::CFileImageAnalyser image(bytes.data(), bytes.size());
    int32_t version = 0;
    if (!ReadHeader(image, key, version) || version < CResumeFile::kCommentVersion) return false;
    return ReadComments(image, &comments, name);
}

bool WriteResumeComments(const std::string& name, const std::string& key, const std::vector<std::string>& comments,
                         CMemoryStorage& store) {
    if (!IsAcceptedName(name) || !WithinCommentLimits(comments)) return false;
    int32_t version = CResumeFile::kCommentVersion;
    std::vector<uint8_t> body;
    // The heap the body holds costs as much to load as before: the new image
    // is padded for it as the old one was.
    uint64_t heapCost = 0;
    if (!ReadResumeBody(name, key, version, body, heapCost, store)) {
        // A file that is there but not an image of this key (another key,
        // another format, damaged) is somebody's save: never replaced here.
        if (store.Exists(name)) return false;
        version = CResumeFile::kCommentVersion;
        body.clear();
        heapCost = 0;
    }
    fileimage::CFileImageMaker image;
    WriteHeader(image, version, key, comments);
    image.WriteBytes(body.data(), static_cast<int64_t>(body.size()));
    return store.Write(name, image.GetVector(), true, image.GetSize() + heapCost);
}

bool ResumeWriteComments(CStrellVM& vm, const std::string& key, const std::string& name, IVMArray* comments) {
    std::vector<std::string> texts;
    const int32_t count = comments ? comments->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        IString* text = comments->GetString(i);
        if (!text) {
            vm.RaiseInstructionError(kResumeWriteComment, Text(Id::ResumeCommentStringFailed));
            return false;
        }
        const char* bytes = text->GetString();
        texts.emplace_back(bytes ? bytes : "");
    }
    return WriteResumeComments(name, key, texts, vm.GetMemoryStorage());
}

bool ResumeReadComments(CStrellVM& vm, const std::string& key, const std::string& name, IVMArray* comments) {
    std::vector<std::string> texts;
    const bool read = ReadResumeComments(name, key, texts, vm.GetMemoryStorage());
    if (!comments || !comments->Free()) {
        vm.RaiseInstructionError(kResumeWriteComment, Text(Id::ResumeCommentArrayFreeFailed));
        return false;
    }
    if (!read) return false;
    if (texts.empty()) return true;
    if (texts.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        !comments->Alloc(static_cast<int32_t>(texts.size()))) {
        vm.RaiseInstructionError(kResumeWriteComment, Text(Id::ResumeCommentArrayAllocFailed));
        return false;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        IString* text = comments->GetString(static_cast<int32_t>(i));
        if (!text) {
            vm.RaiseInstructionError(kResumeWriteComment, Text(Id::ResumeCommentStringFailed));
            return false;
        }
        text->SetString(texts[i].c_str());
    }
    return true;
}

}  // namespace vant3vm
