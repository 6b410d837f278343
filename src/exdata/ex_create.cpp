/*
 * Builds readers by running one CEXAnalyser load on a fresh CEXReader and handing it out only if
 * the load succeeded. The public functions differ just in the load they pass to Create, and the
 * text ones look up the constants service first. CreateEXReader chooses between binary and text
 * from the leading bytes.
 */
#include "exdata/ex_create.h"

#include <algorithm>
#include <cstring>

#include "exdata/ex_binary_analyser.h"
#include "exdata/ex_reader.h"
#include "exdata/ex_reader_list.h"
#include "foundation/logline.h"
#include "foundation/main_system.h"
#include "foundation/messages.h"

namespace exfile {

namespace {

IDebugFile* ConstantSource() { return mainsystem::QueryService<IDebugFile>(kIID_IDebugFile); }

// Runs one load on a new source; a failed one releases the half-filled source.
template <class Load>
common::CInterfacePtr<IEXReader> Create(Load load) {
    // The holder owns the reader from the start, so a failed load needs only Reset. The cast back
    // is valid because the object was created as a CEXReader on this very line.
    common::CInterfacePtr<IEXReader> holder(new CEXReader());
    auto* reader = static_cast<CEXReader*>(holder.Get());
    if (!load(reader->GetAnalyser(), reader->GetDefinitions())) holder.Reset();
    return holder;
}

}  // namespace

common::CInterfacePtr<IEXReader> CreateBinaryEXReaderFromFile(const std::string& path) {
    return Create([&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadBinaryFile(path, set); });
}

common::CInterfacePtr<IEXReader> CreateBinaryEXReader(const void* data, size_t length) {
    return Create([&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadBinaryMemory(data, length, set); });
}

// Both limits start to grow at 1 MiB stored. Up to that size the result is 64 MiB of body and
// 1,048,576 objects; 2 MiB gives 128 MiB and 2,097,152.
SEXLoadBudget EXLoadBudgetFor(uint64_t storedBytes) {
    // Past 2^40 stored bytes the products would overflow; no file is that large.
    const auto stored = static_cast<int64_t>(std::min<uint64_t>(storedBytes, uint64_t{1} << 40));
    return {std::max<int64_t>(kMaxUnpackedSize, 64 * stored), std::max(kMaxCreatedObjects, stored), false};
}

// Pass the same budget object to every image of the file, since each load lowers it in place.
common::CInterfacePtr<IEXReader> CreateBinaryEXReader(const void* data, size_t length, SEXLoadBudget& budget) {
    return Create([&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadBinaryMemory(data, length, set, &budget); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromFolder(const std::string& folder) {
    IDebugFile* constants = ConstantSource();
    return Create([&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadFolder(folder, set, constants); });
}

common::CInterfacePtr<IEXReader> CreateEXReaderFromFile(const std::string& path) {
    IDebugFile* constants = ConstantSource();
    return Create([&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadTextFile(path, set, constants); });
}

common::CInterfacePtr<IEXReader> CreateTextEXReader(const void* data, size_t length) {
    IDebugFile* constants = ConstantSource();
    return Create(
        [&](CEXAnalyser& a, CDefineDataFactory& set) { return a.LoadTextMemory(data, length, set, constants); });
}

common::CInterfacePtr<IEXReader> CreateEXReader(const void* data, size_t length) {
    // The second marker ends at byte 12, so this test must come before the comparisons, which
    // would otherwise read past the data.
    if (!data || length <= 11) {
        WriteLogString(messages::Text(messages::Id::ExEmptyBinary) + "\n");
        return {};
    }
    const auto* bytes = static_cast<const char*>(data);
    // Bytes 4 to 7 hold the header length and are not compared. Data lacking either marker goes to
    // the text parser, so a damaged image is reported as a text error.
    if (std::memcmp(bytes, "HEAD", 4) == 0 && std::memcmp(bytes + 8, "EXTF", 4) == 0)
        return CreateBinaryEXReader(data, length);
    return CreateTextEXReader(data, length);
}

common::CInterfacePtr<IEXReaderList> CreateEXReaderList() {
    return common::CInterfacePtr<IEXReaderList>(new CEXReaderList());
}

}  // namespace exfile
