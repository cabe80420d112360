# The fuzz targets' property checks as a library over tabulome_core and
# tabulome_filters: linked
# by the libFuzzer programs (fuzz/CMakeLists.txt) and by the unit tests, which
# replay the corpus kept in fuzz/corpus.
set(TABULOME_FUZZ_TARGETS record_splitting cell_number table_reading conversion filter_counts parquet_reading)
list(TRANSFORM TABULOME_FUZZ_TARGETS APPEND _check.cpp OUTPUT_VARIABLE tabulome_fuzz_check_files)
list(TRANSFORM tabulome_fuzz_check_files PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(tabulome_fuzz_checks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/packing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_models.cpp
  ${tabulome_fuzz_check_files}
)
target_include_directories(tabulome_fuzz_checks PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tabulome_fuzz_checks PUBLIC tabulome_core tabulome_filters)
