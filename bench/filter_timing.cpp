// Times the filter steps alone on a converted study: the matrix is built once,
// then each round reads it for the filters (the digest), marks the three
// filters on a fresh copy and applies them, as tabulome-cli --threshold 10
// --rep-threshold 10 --merge does.
//
// Usage: filter_timing STUDY_FOLDER [ROUNDS]   (cells read with a decimal comma)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/conversion.h"
#include "core/input_file_search.h"
#include "core/text/record_splitting.h"
#include "filters/working_model.h"

using namespace tabulome;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: filter_timing STUDY_FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    ConversionRequest request;
    request.files = search_input_files(argv[1], {"*final_protein.csv"});
    const auto names = read_header_names(request.files.front(), request.separators);
    request.column_count = names.size();
    request.identifier_position =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "protein.name") - names.begin());
    request.value_position =
        static_cast<std::size_t>(std::find(names.begin(), names.end(), "protein.fmolOnColumn") - names.begin());
    ModelObserver quiet;
    const OutputMatrix converted = convert_files(request, quiet);

    double best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
    std::size_t columns_left = 0;
    for (int round = 0; round < rounds; ++round) {
        WorkingModel model(quiet, ",", WorkingModel::Backup::none);
        model.take_conversion(converted);
        auto start = Clock::now();
        model.digest();
        best[5] = std::min(best[5], seconds_since(start));
        start = Clock::now();
        model.set_use_threshold(true);
        best[0] = std::min(best[0], seconds_since(start));
        start = Clock::now();
        model.set_use_replicate(true);
        best[1] = std::min(best[1], seconds_since(start));
        start = Clock::now();
        model.set_merge(true);
        best[2] = std::min(best[2], seconds_since(start));
        start = Clock::now();
        model.apply_changes();
        best[3] = std::min(best[3], seconds_since(start));
        columns_left = model.matrix().column_count();
    }
    best[4] = best[0] + best[1] + best[2] + best[3] + best[5];
    std::printf("matrix %zu x %zu, %zu columns left\n", converted.row_count() - 1, converted.column_count(),
                columns_left);
    std::printf("digest %.4f\nthreshold %.4f\nreplicate %.4f\nmerge %.4f\napply %.4f\nfilters %.4f\n", best[5], best[0],
                best[1], best[2], best[3], best[4]);
    return 0;
}
