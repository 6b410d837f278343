/*
 * Searches by the Knuth-Morris-Pratt method: the constructor builds the needle's border table, and
 * NextFrom reads the text once, falling back in that table instead of rereading bytes. Read place,
 * matched length and last hit persist between calls.
 */
#include "vm/text_search.h"

#include <atomic>

namespace vant3vm {

namespace {

std::atomic<uint64_t> g_steps{0};

}  // namespace

CTextSearch::CTextSearch(std::string_view text, std::string_view needle) : m_text(text), m_needle(needle) {
    // The table stays empty here; NextFrom answers both cases before it would use it.
    if (needle.empty() || needle.size() > text.size()) return;
    m_border.assign(needle.size(), 0);
    uint64_t steps = 0;
    size_t k = 0;
    for (size_t i = 1; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k]) {
            // For "aab" the table becomes 0, 1, 0: 'b' fails against the second 'a', falls back to
            // 0 and fails again.
            k = m_border[k - 1];
            ++steps;
        }
        if (needle[i] == needle[k]) ++k;
        m_border[i] = static_cast<uint32_t>(k);
        ++steps;
    }
    g_steps.fetch_add(steps, std::memory_order_relaxed);
}

size_t CTextSearch::NextFrom(size_t from) {
    if (m_needle.empty()) return from <= m_text.size() ? from : kNone;
    // A hit not yet passed is given again without reading on.
    if (m_found != kNone && m_found >= from) return m_found;
    if (m_ended || m_needle.size() > m_text.size()) return kNone;
    uint64_t steps = 0;
    size_t found = kNone;
    while (m_read < m_text.size()) {
        const char c = m_text[m_read++];
        while (m_matched > 0 && c != m_needle[m_matched]) {
            m_matched = m_border[m_matched - 1];
            ++steps;
        }
        if (c == m_needle[m_matched]) ++m_matched;
        ++steps;
        if (m_matched == m_needle.size()) {
            const size_t at = m_read - m_needle.size();
            // Keeping the border finds overlapping places: "aa" in "aaa" is found at 0, then at 1.
            m_matched = m_border[m_matched - 1];
            if (at >= from) {
                found = at;
                break;
            }
        }
    }
    g_steps.fetch_add(steps, std::memory_order_relaxed);
    if (found == kNone) m_ended = true;
    m_found = found;
    return found;
}

uint64_t CTextSearch::Steps() { return g_steps.load(std::memory_order_relaxed); }

}  // namespace vant3vm
