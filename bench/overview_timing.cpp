// Times the study overview's computations on a converted study: the matrix,
// its digest and its replicate groups (the automatic feature) are made once,
// then each round computes the sample figures, each filter curve, the sample
// correlation and all four together, for the filters' default fields. The
// memory the figures take beyond the matrix closes the report: the peak
// resident size less the resident size before the first round.
//
// Usage: overview_timing STUDY_FOLDER [ROUNDS]   (cells read with a decimal comma)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/input_file_search.h"
#include "core/text/record_splitting.h"
#include "filters/study_overview.h"
#include "filters/working_model.h"

using namespace tabulome;
using Clock = std::chrono::steady_clock;

namespace {

// The best round's wall seconds, and the CPU seconds of the process (both
// cores) in that round: their ratio shows how busy the cores were.
struct Timing {
    double wall = 1e9;
    double cpu = 0;
};

template <class Work>
Timing best_seconds(int rounds, Work&& work) {
    Timing best;
    for (int round = 0; round < rounds; ++round) {
        const std::clock_t cpu_start = std::clock();
        const auto start = Clock::now();
        work();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (wall < best.wall) best = {wall, static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC};
    }
    return best;
}

// A line of /proc/self/status in kB: "VmHWM" the peak resident memory, "VmRSS" the present.
long memory_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: overview_timing STUDY_FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    ConversionRequest request;
    request.files = search_input_files(argv[1], {"*final_protein.csv"});
    const auto names = read_header_names(request.files.front(), request.separators);
    request.column_count = names.size();
    request.identifier_position =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "protein.name") - names.begin());
    request.value_position =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "protein.fmolOnColumn") - names.begin());
    ModelObserver quiet;
    const OutputMatrix matrix = convert_files(request, quiet);
    const std::string separator = ",";
    const ColumnDigest digest(matrix, separator);

    std::vector<std::string> sample_names(matrix.row_count());
    for (std::size_t r = 0; r < matrix.row_count(); ++r) sample_names[r] = matrix.cell(kSampleColumn, r);
    const std::vector<std::string_view> shown(sample_names.begin() + 1, sample_names.end());
    std::vector<Replicate> replicates;
    const std::int32_t groups = regroup_replicates(sample_names, auto_select_replicate_feature(shown), 0, replicates);

    // The filters' default fields: x 10 at y 20 %, T 10 at P 66 %.
    OverviewSettings settings;
    settings.threshold = 10;
    settings.threshold_percentage = 20;
    settings.replicate_threshold = 10;
    settings.replicate_percentage = 66;

    // The conversion's own peak is forgotten (Linux resets VmHWM on "5").
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before_kb = memory_kb("VmRSS");
    std::size_t checksum = 0;
    const Timing samples = best_seconds(
        rounds, [&] { checksum += sample_figures(matrix, digest, replicates, separator).front().positive; });
    const Timing threshold =
        best_seconds(rounds, [&] { checksum += threshold_curve(matrix, digest, settings, separator).kept[20]; });
    const Timing replicate = best_seconds(
        rounds, [&] { checksum += replicate_curve(matrix, digest, replicates, settings, separator).kept[66]; });
    const Timing correlation =
        best_seconds(rounds, [&] { checksum += sample_correlation(matrix, digest, replicates, separator).size; });
    const Timing all = best_seconds(
        rounds, [&] { checksum += study_overview(matrix, digest, replicates, settings, separator).identifiers; });
    std::printf("matrix %zu x %zu, %d groups (checksum %zu)\n", matrix.row_count() - 1, matrix.column_count(), groups,
                checksum);
    const auto line = [](const char* name, const Timing& t) {
        std::printf("%s %.4f (cpu %.2f)\n", name, t.wall, t.cpu);
    };
    line("sample-figures", samples);
    line("threshold-curve", threshold);
    line("replicate-curve", replicate);
    line("correlation", correlation);
    line("overview", all);
    std::printf("resident with the matrix %.0f MiB; the figures' peak over it %.0f MiB\n", before_kb / 1024.0,
                (memory_kb("VmHWM") - before_kb) / 1024.0);
    return 0;
}
