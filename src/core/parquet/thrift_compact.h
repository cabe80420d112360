#pragma once
// A reader of the Thrift compact protocol, the encoding of a Parquet file's
// footer and page headers: fields by id and type, integers as zigzag varints,
// lists with their sizes. Every read is checked against the bytes at hand, so
// garbage gives a ParquetDamage and never a read past the end or a huge list.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome {

// What is wrong with a Parquet file's bytes; the table reader adds the file's name.
class ParquetDamage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A well-formed Parquet file using something this reader does not read (a
// codec, an encoding).
class ParquetUnsupported : public ParquetDamage {
public:
    using ParquetDamage::ParquetDamage;
};

// The compact protocol's type codes.
enum class ThriftType : std::uint8_t {
    stop = 0,
    bool_true = 1,
    bool_false = 2,
    byte = 3,
    i16 = 4,
    i32 = 5,
    i64 = 6,
    dbl = 7,
    binary = 8,
    list = 9,
    set = 10,
    map = 11,
    structure = 12,
};

class ThriftReader {
public:
    explicit ThriftReader(std::string_view bytes) : bytes_(bytes) {}

    struct Field {
        std::int16_t id = 0;
        ThriftType type = ThriftType::stop;
    };
    struct ListHeader {
        ThriftType element = ThriftType::stop;
        std::size_t size = 0;
    };

    // Enters a struct (the outermost one too) and leaves it after its stop.
    void begin_struct();
    void end_struct();
    // The next field of the current struct; false at its stop.
    bool next_field(Field& field);

    // Values of the field or list element just read, of the given type.
    std::int64_t read_integer(ThriftType type);
    bool read_bool(ThriftType type);  // a field's type holds it; a list's element is a byte
    std::string_view read_binary();
    ListHeader read_list();  // list or set
    void skip(ThriftType type);

    // Bytes taken so far.
    std::size_t position() const { return at_; }

private:
    std::uint64_t read_varint();
    std::uint8_t read_byte();
    void skip_value(ThriftType type, int depth);

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::vector<std::int16_t> last_ids_;  // of the structs entered
};

}  // namespace tabulome
