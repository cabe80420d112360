#include "filters/preview_refresh.h"

#include "filters/filter_list.h"

namespace tabulome {

PreviewCounts refresh_delete_marks(ColumnMarks& marks, const CheckedFilters& checked, ProgressObserver& observer) {
    observer.status("refreshing preview...");
    const std::size_t n = marks.size();
    PreviewCounts counts;
    for (std::size_t v = 0; v < n; ++v) {
        bool doomed = false;
        for (const FilterEntry& filter : filter_list()) {
            const bool marked = marks.marked(filter.id, v);
            doomed = doomed || (checked[filter.id] && marked);
            counts.kept_by[filter.id] += !marked;
        }
        marks.delete_marks[v] = doomed;
        counts.kept += !doomed;
    }
    observer.progress(0, n);
    observer.status("status: idle (preview)");
    return counts;
}

std::string preview_debug_message(const PreviewCounts& counts) {
    std::string text;
    for (const FilterEntry& filter : filter_list())
        text += std::string(filter.debug_label) + ": " + std::to_string(counts.kept_by[filter.id]) + "\r";
    return text;
}

}  // namespace tabulome
