#include "core/parquet/thrift_compact.h"

namespace tabulome {

namespace {

// Structs and lists nest this deep at most; Parquet's own go a few levels deep.
constexpr int kMaxDepth = 64;

[[noreturn]] void garbage(const std::string& what) { throw ParquetDamage("its metadata is damaged (" + what + ")"); }

std::int64_t unzigzag(std::uint64_t n) { return static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1)); }

}  // namespace

std::uint8_t ThriftReader::read_byte() {
    if (at_ >= bytes_.size()) garbage("it ends in the middle of a value");
    return static_cast<std::uint8_t>(bytes_[at_++]);
}

std::uint64_t ThriftReader::read_varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t byte = read_byte();
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    garbage("a number runs over 10 bytes");
}

void ThriftReader::begin_struct() {
    if (last_ids_.size() >= kMaxDepth) garbage("structures nest too deep");
    last_ids_.push_back(0);
}

void ThriftReader::end_struct() { last_ids_.pop_back(); }

bool ThriftReader::next_field(Field& field) {
    const std::uint8_t byte = read_byte();
    if (byte == 0) return false;
    const std::uint8_t delta = byte >> 4;
    field.type = static_cast<ThriftType>(byte & 0x0F);
    if (byte & 0x0F) {
        if ((byte & 0x0F) > static_cast<std::uint8_t>(ThriftType::structure)) garbage("unknown field type");
    }
    if (delta != 0) {
        field.id = static_cast<std::int16_t>(last_ids_.back() + delta);
    } else {
        const std::int64_t id = unzigzag(read_varint());
        if (id < INT16_MIN || id > INT16_MAX) garbage("a field number out of range");
        field.id = static_cast<std::int16_t>(id);
    }
    last_ids_.back() = field.id;
    return true;
}

std::int64_t ThriftReader::read_integer(ThriftType type) {
    switch (type) {
    case ThriftType::byte:
        return static_cast<std::int8_t>(read_byte());
    case ThriftType::i16:
    case ThriftType::i32:
    case ThriftType::i64:
        return unzigzag(read_varint());
    default:
        garbage("a number of another type");
    }
}

bool ThriftReader::read_bool(ThriftType type) {
    if (type == ThriftType::bool_true) return true;
    if (type == ThriftType::bool_false) return false;
    if (type == ThriftType::byte) return read_byte() == 1;
    garbage("a flag of another type");
}

std::string_view ThriftReader::read_binary() {
    const std::uint64_t size = read_varint();
    if (size > bytes_.size() - at_) garbage("a text longer than the metadata");
    const std::string_view text = bytes_.substr(at_, size);
    at_ += size;
    return text;
}

ThriftReader::ListHeader ThriftReader::read_list() {
    const std::uint8_t byte = read_byte();
    ListHeader header;
    header.element = static_cast<ThriftType>(byte & 0x0F);
    header.size = byte >> 4;
    if (header.size == 15) header.size = read_varint();
    // Every element takes at least one byte (booleans too), so a list is never
    // longer than what is left: no allocation follows a lying size.
    if (header.size > bytes_.size() - at_) garbage("a list longer than the metadata");
    if (header.element == ThriftType::stop || header.element > ThriftType::structure) garbage("unknown list type");
    return header;
}

void ThriftReader::skip(ThriftType type) { skip_value(type, 0); }

void ThriftReader::skip_value(ThriftType type, int depth) {
    if (depth > kMaxDepth) garbage("values nest too deep");
    switch (type) {
    case ThriftType::bool_true:
    case ThriftType::bool_false:
        return;
    case ThriftType::byte:
        read_byte();
        return;
    case ThriftType::i16:
    case ThriftType::i32:
    case ThriftType::i64:
        read_varint();
        return;
    case ThriftType::dbl:
        if (bytes_.size() - at_ < 8) garbage("it ends in the middle of a value");
        at_ += 8;
        return;
    case ThriftType::binary:
        read_binary();
        return;
    case ThriftType::list:
    case ThriftType::set: {
        const ListHeader list = read_list();
        // A boolean element of a list is one byte.
        const ThriftType element = list.element == ThriftType::bool_true || list.element == ThriftType::bool_false
                                       ? ThriftType::byte
                                       : list.element;
        for (std::size_t i = 0; i < list.size; ++i) skip_value(element, depth + 1);
        return;
    }
    case ThriftType::map: {
        const std::uint64_t size = read_varint();
        if (size == 0) return;
        if (size > bytes_.size() - at_) garbage("a map longer than the metadata");
        const std::uint8_t types = read_byte();
        const auto key = static_cast<ThriftType>(types >> 4), value = static_cast<ThriftType>(types & 0x0F);
        for (std::uint64_t i = 0; i < size; ++i) {
            skip_value(key == ThriftType::bool_true || key == ThriftType::bool_false ? ThriftType::byte : key,
                       depth + 1);
            skip_value(value == ThriftType::bool_true || value == ThriftType::bool_false ? ThriftType::byte : value,
                       depth + 1);
        }
        return;
    }
    case ThriftType::structure: {
        begin_struct();
        Field field;
        while (next_field(field)) skip_value(field.type, depth + 1);
        end_struct();
        return;
    }
    default:
        garbage("unknown value type");
    }
}

}  // namespace tabulome
