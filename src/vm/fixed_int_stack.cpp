/*
 * Copies a call stack's used entries and writes or reads them as a depth and that many int32
 * values.
 */
#include "vm/fixed_int_stack.h"

#include <algorithm>

#include "foundation/fileimage.h"

namespace vant3vm {

void CFixedIntStack::Assign(const CFixedIntStack& other) {
    if (&other == this) return;
    m_depth = other.m_depth;
    std::copy(other.m_entries, other.m_entries + other.m_depth, m_entries);
}

void CFixedIntStack::Save(fileimage::CFileImageMaker& image) const {
    image.WriteInt32(m_depth);
    for (int32_t i = 0; i < m_depth; ++i) image.WriteInt32(m_entries[i]);
}

bool CFixedIntStack::Load(fileimage::CFileImageAnalyser& image) {
    int32_t depth = 0;
    if (!image.ReadInt32(depth) || depth < 0 || depth > kCapacity) return false;
    // The reads below are unchecked, so the bytes must be there first: 11 remaining bytes make 2
    // entries, too few for a depth of 3.
    if (image.GetRemaining() / 4 < static_cast<size_t>(depth)) return false;
    int32_t entries[kCapacity];
    for (int32_t i = 0; i < depth; ++i) entries[i] = image.ReadInt32Unchecked();
    std::copy(entries, entries + depth, m_entries);
    m_depth = depth;
    return true;
}

}  // namespace vant3vm
