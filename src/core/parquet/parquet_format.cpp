#include "core/parquet/parquet_format.h"

#include <limits>

#include "core/parquet/thrift_compact.h"

namespace tabulome::parquet {

namespace {

using Field = ThriftReader::Field;

[[noreturn]] void damaged(const std::string& what) { throw ParquetDamage("its metadata is damaged (" + what + ")"); }

int read_int32(ThriftReader& in, const Field& field) {
    const std::int64_t value = in.read_integer(field.type);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        damaged("a 32-bit number out of range");
    return static_cast<int>(value);
}

// A list of structs, each read by `element`.
template <class Element>
void read_struct_list(ThriftReader& in, const Field& field, Element element) {
    if (field.type != ThriftType::list) damaged("a list of another type");
    const ThriftReader::ListHeader list = in.read_list();
    if (list.element != ThriftType::structure) damaged("a list of other elements");
    for (std::size_t i = 0; i < list.size; ++i) {
        in.begin_struct();
        element(in);
        in.end_struct();
    }
}

void read_logical_type(ThriftReader& in, SchemaElement& element) {
    in.begin_struct();
    Field field;
    while (in.next_field(field)) {
        if (field.type != ThriftType::structure) {
            in.skip(field.type);
            continue;
        }
        element.logical_type = field.id;
        in.begin_struct();
        Field inner;
        while (in.next_field(inner)) {
            if (field.id == kLogicalDecimal && inner.id == 1) element.logical_scale = read_int32(in, inner);
            else if (field.id == kLogicalInteger && inner.id == 2) element.logical_signed = in.read_bool(inner.type);
            else in.skip(inner.type);
        }
        in.end_struct();
    }
    in.end_struct();
}

void read_schema_element(ThriftReader& in, SchemaElement& element) {
    Field field;
    while (in.next_field(field)) {
        switch (field.id) {
        case 1:
            element.type = read_int32(in, field);
            break;
        case 2:
            element.type_length = read_int32(in, field);
            break;
        case 3:
            element.repetition = read_int32(in, field);
            break;
        case 4:
            if (field.type != ThriftType::binary) damaged("a name of another type");
            element.name = in.read_binary();
            break;
        case 5:
            element.num_children = read_int32(in, field);
            break;
        case 6:
            element.converted_type = read_int32(in, field);
            break;
        case 7:
            element.scale = read_int32(in, field);
            break;
        case 8:
            element.precision = read_int32(in, field);
            break;
        case 10:
            if (field.type != ThriftType::structure) damaged("a logical type of another type");
            read_logical_type(in, element);
            break;
        default:
            in.skip(field.type);
        }
    }
}

void read_column_meta(ThriftReader& in, ColumnChunk& chunk) {
    chunk.has_meta = true;
    Field field;
    while (in.next_field(field)) {
        switch (field.id) {
        case 1:
            chunk.type = read_int32(in, field);
            break;
        case 4:
            chunk.codec = read_int32(in, field);
            break;
        case 5:
            chunk.num_values = in.read_integer(field.type);
            break;
        case 7:
            chunk.total_compressed_size = in.read_integer(field.type);
            break;
        case 9:
            chunk.data_page_offset = in.read_integer(field.type);
            break;
        case 11:
            chunk.dictionary_page_offset = in.read_integer(field.type);
            break;
        default:
            in.skip(field.type);
        }
    }
}

void read_column_chunk(ThriftReader& in, ColumnChunk& chunk) {
    Field field;
    while (in.next_field(field)) {
        if (field.id == 3 && field.type == ThriftType::structure) {
            in.begin_struct();
            read_column_meta(in, chunk);
            in.end_struct();
        } else {
            in.skip(field.type);
        }
    }
}

void read_row_group(ThriftReader& in, RowGroup& group) {
    Field field;
    while (in.next_field(field)) {
        if (field.id == 1) {
            read_struct_list(in, field, [&](ThriftReader& r) { read_column_chunk(r, group.columns.emplace_back()); });
        } else if (field.id == 3) {
            group.num_rows = in.read_integer(field.type);
        } else {
            in.skip(field.type);
        }
    }
}

}  // namespace

FileMetaData decode_file_metadata(std::string_view bytes) {
    ThriftReader in(bytes);
    FileMetaData meta;
    in.begin_struct();
    Field field;
    while (in.next_field(field)) {
        switch (field.id) {
        case 2:
            read_struct_list(in, field, [&](ThriftReader& r) { read_schema_element(r, meta.schema.emplace_back()); });
            break;
        case 3:
            meta.num_rows = in.read_integer(field.type);
            break;
        case 4:
            read_struct_list(in, field, [&](ThriftReader& r) { read_row_group(r, meta.row_groups.emplace_back()); });
            break;
        default:
            in.skip(field.type);
        }
    }
    in.end_struct();
    return meta;
}

PageHeader decode_page_header(std::string_view bytes, std::size_t& header_size) {
    ThriftReader in(bytes);
    PageHeader page;
    in.begin_struct();
    Field field;
    while (in.next_field(field)) {
        if (field.id == 1) {
            page.type = read_int32(in, field);
        } else if (field.id == 2) {
            page.uncompressed_size = read_int32(in, field);
        } else if (field.id == 3) {
            page.compressed_size = read_int32(in, field);
        } else if ((field.id == 5 || field.id == 7 || field.id == 8) && field.type == ThriftType::structure) {
            // 5: data page v1, 7: dictionary page, 8: data page v2
            in.begin_struct();
            Field inner;
            while (in.next_field(inner)) {
                if (inner.id == 1) {
                    page.num_values = read_int32(in, inner);
                } else if (field.id == 5 && inner.id == 2) {
                    page.encoding = read_int32(in, inner);
                } else if (field.id == 5 && inner.id == 3) {
                    page.definition_level_encoding = read_int32(in, inner);
                } else if (field.id == 7 && inner.id == 2) {
                    page.encoding = read_int32(in, inner);
                } else if (field.id == 8 && inner.id == 4) {
                    page.encoding = read_int32(in, inner);
                } else if (field.id == 8 && inner.id == 5) {
                    page.definition_levels_size = read_int32(in, inner);
                } else if (field.id == 8 && inner.id == 6) {
                    page.repetition_levels_size = read_int32(in, inner);
                } else if (field.id == 8 && inner.id == 7) {
                    page.is_compressed = in.read_bool(inner.type);
                } else {
                    in.skip(inner.type);
                }
            }
            in.end_struct();
        } else {
            in.skip(field.type);
        }
    }
    in.end_struct();
    header_size = in.position();
    return page;
}

}  // namespace tabulome::parquet
