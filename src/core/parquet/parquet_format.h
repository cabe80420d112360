#pragma once
// The parts of a Parquet file's footer and page headers that reading flat
// columns needs, decoded from their Thrift compact form. Fields the reader
// does not use (statistics, indexes, key-value metadata) are skipped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome::parquet {

enum PhysicalType : int {
    kBoolean = 0,
    kInt32 = 1,
    kInt64 = 2,
    kInt96 = 3,
    kFloat = 4,
    kDouble = 5,
    kByteArray = 6,
    kFixedLenByteArray = 7,
};
enum Repetition : int { kRequired = 0, kOptional = 1, kRepeated = 2 };
enum Codec : int { kUncompressed = 0, kSnappy = 1, kGzip = 2, kLzo = 3, kBrotli = 4, kLz4 = 5, kZstd = 6, kLz4Raw = 7 };
enum Encoding : int {
    kPlain = 0,
    kPlainDictionary = 2,
    kRle = 3,
    kBitPacked = 4,
    kDeltaBinaryPacked = 5,
    kDeltaLengthByteArray = 6,
    kDeltaByteArray = 7,
    kRleDictionary = 8,
    kByteStreamSplit = 9,
};
enum PageType : int { kDataPage = 0, kIndexPage = 1, kDictionaryPage = 2, kDataPageV2 = 3 };
// The old annotations (converted types) the reader tells apart.
enum ConvertedType : int {
    kUtf8 = 0,
    kMap = 1,
    kMapKeyValue = 2,
    kList = 3,
    kDecimal = 5,
    kUint8 = 11,
    kUint16 = 12,
    kUint32 = 13,
    kUint64 = 14
};
// The new annotations (logical types), by their field in the union.
enum LogicalType : int {
    kLogicalString = 1,
    kLogicalMap = 2,
    kLogicalList = 3,
    kLogicalDecimal = 5,
    kLogicalInteger = 10
};

struct SchemaElement {
    std::string name;
    int type = -1;  // PhysicalType; -1 for a group
    int type_length = 0;
    int repetition = kRequired;
    int num_children = 0;
    int converted_type = -1;
    int scale = 0, precision = 0;
    int logical_type = -1;
    int logical_scale = 0;
    bool logical_signed = true;
};

struct ColumnChunk {
    bool has_meta = false;
    int type = -1;
    int codec = kUncompressed;
    std::int64_t num_values = 0;
    std::int64_t total_compressed_size = 0;
    std::int64_t data_page_offset = 0;
    std::int64_t dictionary_page_offset = -1;  // -1: none
};

struct RowGroup {
    std::vector<ColumnChunk> columns;
    std::int64_t num_rows = 0;
};

struct FileMetaData {
    std::vector<SchemaElement> schema;
    std::int64_t num_rows = 0;
    std::vector<RowGroup> row_groups;
};

struct PageHeader {
    int type = -1;
    std::int64_t uncompressed_size = -1, compressed_size = -1;
    std::int64_t num_values = 0;
    int encoding = kPlain;
    int definition_level_encoding = kRle;
    // Data pages v2: levels ahead of the values, never compressed.
    std::int64_t definition_levels_size = 0, repetition_levels_size = 0;
    bool is_compressed = true;
};

// Throw ParquetDamage on malformed bytes.
FileMetaData decode_file_metadata(std::string_view bytes);
// Also gives the header's size in bytes.
PageHeader decode_page_header(std::string_view bytes, std::size_t& header_size);

}  // namespace tabulome::parquet
