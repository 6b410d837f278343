// Where a needle begins in a text, for the script's string searches. A
// search that compares the needle at every place of the text costs the
// text's length times the needle's when the two nearly match everywhere (a
// run of one letter searched for half as many and another letter): a
// megabyte string took seconds in one call. This scan looks at each byte of
// the text a bounded number of times, however the two are shaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vant3vm {

class CTextSearch {
public:
    static constexpr size_t kNone = std::string_view::npos;

    // Both views must outlive the search.
    CTextSearch(std::string_view text, std::string_view needle);

    // The first byte place at or after `from` where the needle begins
    // (places may overlap); kNone when there is none. `from` must not fall
    // from one call to the next. An empty needle begins at every place up to
    // the text's end.
    size_t NextFrom(size_t from);

    // Bytes of text and needle looked at by every search so far.
    static uint64_t Steps();

private:
    std::string_view m_text;
    std::string_view m_needle;
    // m_border[k]: the length of the longest proper border of the needle's
    // first k + 1 bytes.
    std::vector<uint32_t> m_border;
    // The next text byte to read, and how many needle bytes end just
    // before it.
    size_t m_read = 0;
    size_t m_matched = 0;
    // The last place found, kNone before the first.
    size_t m_found = kNone;
    bool m_ended = false;
};

}  // namespace vant3vm
