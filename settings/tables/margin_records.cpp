// The margin table of the paper sources: user paper limits and printable
// margins. The device has one row, which answers every lookup; its name is
// the empty text (string id 21200) and every limit and margin is 0.
#include "settings/page_lists.h"

#include <iterator>

constexpr MARGIN_RECORD kMarginRecords[] = {
    {0, 0, 21200, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
};
const int kMarginRecordCount = static_cast<int>(std::size(kMarginRecords));
