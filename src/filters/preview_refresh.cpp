#include "filters/preview_refresh.h"

namespace tabulome {

PreviewCounts refresh_delete_marks(ColumnMarks& marks, CheckedFilters checked, ProgressObserver& observer) {
    observer.status("refreshing preview...");
    const std::size_t n = marks.size();
    PreviewCounts counts;
    for (std::size_t v = 0; v < n; ++v) {
        const bool threshold = v < marks.threshold_marks.size() && marks.threshold_marks[v];
        const bool replicate = v < marks.replicate_marks.size() && marks.replicate_marks[v];
        const bool duplicate = v < marks.duplicate_links.size() && marks.duplicate_links[v].is_duplicate;
        const bool doomed =
            (checked.threshold && threshold) || (checked.replicate && replicate) || (checked.merge && duplicate);
        marks.delete_marks[v] = doomed;
        counts.kept += !doomed;
        counts.threshold_kept += !threshold;
        counts.replicate_kept += !replicate;
        counts.homologs_kept += !duplicate;
    }
    observer.progress(0, n);
    observer.status("status: idle (preview)");
    return counts;
}

std::string preview_debug_message(const PreviewCounts& counts) {
    return "Threshold: " + std::to_string(counts.threshold_kept) +
           "\rReplicates: " + std::to_string(counts.replicate_kept) +
           "\rHomologs: " + std::to_string(counts.homologs_kept) + "\r";
}

}  // namespace tabulome
