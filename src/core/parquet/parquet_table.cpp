/*
 * Opens a Parquet file, checks its magic bytes and footer, and turns the footer's schema and row
 * groups into a list of top-level columns and chunk positions; it then reads chosen flat columns
 * of one row group at a time as texts. For each distinct chosen column, read_row_group_batches
 * builds a ColumnCursor that pulls pages by pread, unpacks them with the chunk's codec, splits off
 * definition levels and decodes values by the page's encoding, handing out at most kBatch records
 * at once. Cursors keep their memory in ReadBuffers, so a caller passing the same buffers for each
 * row group reuses page buffers, arenas and vectors. Damage and unsupported features are raised
 * inside as ParquetDamage or ParquetUnsupported and turned into FileError with the path at the
 * public entry points.
 */
#include "core/parquet/parquet_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "core/file_error.h"
#include "core/parquet/parquet_codecs.h"
#include "core/parquet/parquet_format.h"
#include "core/parquet/thrift_compact.h"
#include "core/shortest_double.h"

namespace tabulome {

namespace {

using namespace parquet;
using TextKind = ParquetTable::TextKind;

// Each Parquet file starts with these four bytes and ends with them after the footer and its
// four-byte length, so the smallest file is 12 bytes.
constexpr std::string_view kMagic = "PAR1";
// A footer or a page beyond these sizes is taken for damage rather than
// allocated: writers keep pages near a megabyte and footers far below this.
constexpr std::uint64_t kMaxFooterBytes = 1ull << 30;
// Pages that claim to unpack past 256 MiB are refused before any buffer is sized for them.
constexpr std::int64_t kMaxPageBytes = 1ll << 28;
// At most 16777216 values per data or dictionary page; this also bounds the per-page vectors sized
// from a page's value count.
constexpr std::int64_t kMaxPageValues = 1ll << 24;
// Records are handed on in batches of at most this many; each column's texts
// for a batch are decoded in one go.
constexpr std::size_t kBatch = 4096;
// The longest text of a number: a 38-digit decimal with sign, point and zeros.
constexpr std::size_t kMaxNumberText = 48;
// put_shortest_double writes into the same per-value room of the arena, so its longest text must
// fit within it.
static_assert(kShortestDoubleRoom <= kMaxNumberText);
// kind_of marks decimals with a scale outside 0 to 38 as unsupported, which keeps the zero padding
// in put_unsigned128 within its 48-digit buffer.
constexpr int kMaxDecimalScale = 38;

// Every damage found while decoding is raised as ParquetDamage; the public entry points add the
// path and turn it into FileError.
[[noreturn]] void damaged(const std::string& what) { throw ParquetDamage(what); }

// Column names in messages are wrapped in double quotes, with no escaping of quotes inside them.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Reads exactly `count` bytes at `offset`; pread keeps concurrent readers of
// one descriptor apart.
void read_exactly(int fd, std::uint64_t offset, char* into, std::size_t count) {
    // pread may return fewer bytes than asked; the loop continues from where it stopped until all
    // are in.
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n < 0) {
            // An interrupted call is retried rather than reported.
            if (errno == EINTR) continue;
            throw ParquetDamage(std::string("cannot be read: ") + std::strerror(errno));
        }
        // A zero return means end of file before `count` bytes were read: the file is shorter than
        // its metadata says.
        if (n == 0) damaged("it is cut short");
        into += n;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
}

// Reads four bytes as an unsigned 32-bit integer; memcpy keeps it free of alignment requirements.
std::uint32_t load_u32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian host, as the file's
}

// A byte buffer that keeps its memory from page to page and never zeroes it.
// It grows by an eighth more than asked, so that pages of about one size
// (and the row groups of a table) keep using the memory first touched.
class Bytes {
public:
    // Returns room for `size` bytes; the old contents are lost whenever the buffer grows, so
    // callers fill it after each reserve. Example: asking 1000 bytes of an empty buffer allocates
    // 1125; a later ask of 1100 reuses that block.
    char* reserve(std::size_t size) {
        if (size > capacity_) {
            // Freeing the old block first means the old and new blocks are never held at once.
            data_.reset();
            data_.reset(new char[size + size / 8]);
            capacity_ = size + size / 8;
        }
        // size() reports the last size asked, not the capacity.
        size_ = size;
        return data_.get();
    }
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
};

// Reads `width` bits (at most 64) starting at bit `bit` of `p`, least
// significant first, as the bit-packed encodings store them. The caller checks
// that the bits lie within the data.
std::uint64_t bits_at(const unsigned char* p, std::size_t bit, int width) {
    // A width of 0 yields 0 without touching memory, so width-0 runs may point at no bytes at all.
    if (width == 0) return 0;
    std::uint64_t value = 0;
    int got = 0;
    std::size_t byte = bit / 8;
    int shift = static_cast<int>(bit % 8);
    // Gathers whole bytes from the starting byte onward: bit 13, width 6 takes bits 5 to 7 of byte
    // 1 (got 3), then byte 2 shifted up by 3 (got 11), and the mask keeps the low 6 bits.
    while (got < width) {
        value |= static_cast<std::uint64_t>(p[byte] >> shift) << got;
        got += 8 - shift;
        shift = 0;
        ++byte;
    }
    // A 64-bit width cannot be masked by shifting 1 left by 64, so it is returned whole.
    return width == 64 ? value : value & ((std::uint64_t{1} << width) - 1);
}

// The RLE / bit-packed hybrid encoding of levels and dictionary indexes.
class HybridDecoder {
public:
    // Starts over on a new span; left_ of 0 makes the next call read a run header first. `width`
    // is the bit width of every value in the span.
    void reset(const char* begin, const char* end, int width) {
        at_ = reinterpret_cast<const unsigned char*>(begin);
        end_ = reinterpret_cast<const unsigned char*>(end);
        width_ = width;
        left_ = 0;
    }
    // One value at a time, starting a new run when the current one is spent; at the end of the
    // data start_run throws instead of returning.
    std::uint32_t next() {
        if (left_ == 0) start_run();
        --left_;
        // An RLE run repeats value_; a bit-packed run yields the next `width` bits.
        if (!packed_) return value_;
        const std::uint32_t v = static_cast<std::uint32_t>(bits_at(packed_at_, bit_, width_));
        bit_ += static_cast<std::size_t>(width_);
        return v;
    }
    // The next `count` values into `out`, a run at a time, up to the first
    // one not below `limit`: returns how many were below it.
    std::size_t next_many(std::uint32_t* out, std::size_t count, std::uint32_t limit) {
        std::size_t done = 0;
        while (done < count) {
            if (left_ == 0) start_run();
            // Takes no more than the current run holds, so each pass of the loop stays within one
            // run.
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, count - done));
            std::size_t i = 0;
            if (!packed_) {
                // A repeated value at or above the limit stops before any copy of it is written or
                // consumed.
                if (value_ >= limit) return done;
                std::fill_n(out + done, take, value_);
                i = take;
            } else {
                const auto w = static_cast<std::size_t>(width_);
                std::uint32_t* const to = out + done;
                // Eight bytes hold a value of up to 32 bits from any bit of
                // its first byte: read so while they lie within the run.
                bool beyond = false;
                // The word fast path needs a width of at most 32 so that the shift (up to 7) plus
                // the width fits in the 64 bits read; wider values go through bits_at only.
                if (width_ > 0 && width_ <= 32) {
                    const std::uint64_t mask = (std::uint64_t{1} << width_) - 1;
                    // The loop stops where an eight-byte read would pass the run's bytes present;
                    // the remaining values fall to the bits_at loop below.
                    for (; i < take && bit_ / 8 + 8 <= packed_bytes_; ++i, bit_ += w) {
                        std::uint64_t word;
                        std::memcpy(&word, packed_at_ + bit_ / 8, 8);
                        to[i] = static_cast<std::uint32_t>((word >> (bit_ % 8)) & mask);
                        // Breaking before the increment leaves i at the offending value, so it is
                        // counted in neither left_ nor done.
                        if ((beyond = to[i] >= limit)) break;
                    }
                }
                for (; !beyond && i < take; ++i, bit_ += w) {
                    to[i] = static_cast<std::uint32_t>(bits_at(packed_at_, bit_, width_));
                    if ((beyond = to[i] >= limit)) break;
                }
            }
            left_ -= i;
            done += i;
            // A short take here means a value reached the limit.
            if (i < take) return done;
        }
        return done;
    }

private:
    // An unsigned varint: seven bits per byte, low group first, the high bit set on every byte but
    // the last; more than ten bytes is damage.
    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= end_) damaged("its levels or dictionary indexes run short");
            const unsigned char byte = *at_++;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        damaged("its levels or dictionary indexes are damaged");
    }
    // Reads run headers until one holds values, skipping runs of zero length. The header's low bit
    // picks the kind: 1 is bit-packed with header>>1 groups of eight values, 0 is an RLE run of
    // header>>1 copies of one value.
    void start_run() {
        do {
            const std::uint64_t header = varint();
            if (header & 1) {
                const std::uint64_t groups = header >> 1;
                // The packed bytes are cut to what lies before end_. Example: width 3 and 2 groups
                // need 6 bytes; with 4 left, bytes is 4 and left_ becomes min(16, 32 / 3) = 10.
                const std::uint64_t bytes = std::min<std::uint64_t>(groups * static_cast<std::uint64_t>(width_),
                                                                    static_cast<std::uint64_t>(end_ - at_));
                // Caps the group count so that groups * 8 stays well inside 64 bits.
                if (groups > (1ull << 40)) damaged("its levels or dictionary indexes are damaged");
                // The last run may stop short of its full groups; only values
                // whose bits are present are handed out.
                left_ = width_ == 0 ? groups * 8 : std::min<std::uint64_t>(groups * 8, bytes * 8 / width_);
                packed_ = true;
                packed_at_ = at_;
                packed_bytes_ = static_cast<std::size_t>(bytes);
                bit_ = 0;
                at_ += bytes;
            } else {
                left_ = header >> 1;
                packed_ = false;
                // The repeated value is stored in ceil(width / 8) bytes, little-endian: one byte
                // for widths 1 to 8, none for width 0.
                const int bytes = (width_ + 7) / 8;
                if (end_ - at_ < bytes) damaged("its levels or dictionary indexes run short");
                value_ = 0;
                for (int i = 0; i < bytes; ++i) value_ |= static_cast<std::uint32_t>(at_[i]) << (8 * i);
                at_ += bytes;
            }
        } while (left_ == 0);
    }

    // at_ walks the run headers; packed_at_ and packed_bytes_ mark the current bit-packed run's
    // bytes, read by bit offset bit_.
    const unsigned char *at_ = nullptr, *end_ = nullptr, *packed_at_ = nullptr;
    int width_ = 0;
    // Values left in the current run.
    std::uint64_t left_ = 0;
    std::size_t packed_bytes_ = 0;  // the packed run's bytes present
    bool packed_ = false;
    std::uint32_t value_ = 0;
    std::size_t bit_ = 0;
};

// DELTA_BINARY_PACKED integers, all of a page's at once. Returns where the
// encoded data ends.
const char* decode_delta_binary(const char* begin, const char* end, std::size_t most, bool is_int32,
                                std::vector<std::int64_t>& out) {
    // Layout: a header of block size, miniblocks per block, total count and first value (zigzag),
    // then blocks, each with a zigzag min_delta, one width byte per miniblock and the miniblocks'
    // bit-packed deltas. Each value is the previous plus min_delta plus its packed delta, summed
    // in 64 bits with wrap-around.
    const auto* at = reinterpret_cast<const unsigned char*>(begin);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    auto varint = [&]() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= stop) damaged("its delta-encoded values run short");
            const unsigned char byte = *at++;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        damaged("its delta-encoded values are damaged");
    };
    auto zigzag = [&]() {
        const std::uint64_t n = varint();
        // Zigzag maps 0, 1, 2, 3, 4 to 0, -1, 1, -2, 2: n = 3 gives 1 ^ all-ones = -2.
        return (n >> 1) ^ (~(n & 1) + 1);
    };
    const std::uint64_t block_size = varint(), miniblocks = varint(), total = varint();
    std::uint64_t value = zigzag();
    // The block size must split evenly into miniblocks; the bounds keep the width table and the
    // loops below small.
    if (miniblocks == 0 || block_size == 0 || block_size % miniblocks != 0 || block_size > (1u << 20) ||
        miniblocks > 1024)
        damaged("its delta-encoded values are damaged");
    // `most` is the count of non-null values the page holds, so more delta values than that is
    // damage.
    if (total > most) damaged("a page holds more delta-encoded values than it has room for");
    const std::uint64_t per_miniblock = block_size / miniblocks;
    out.clear();
    if (total == 0) return reinterpret_cast<const char*>(at);
    auto keep = [&](std::uint64_t v) {
        // INT32 columns keep only the low 32 bits of the wrapped sum, sign-extended; INT64 keeps
        // all 64.
        out.push_back(is_int32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(v))
                               : static_cast<std::int64_t>(v));
    };
    keep(value);
    // The first value came from the header; each pass of this loop reads one block.
    while (out.size() < total) {
        const std::uint64_t min_delta = zigzag();
        if (static_cast<std::uint64_t>(stop - at) < miniblocks) damaged("its delta-encoded values run short");
        const unsigned char* widths = at;
        at += miniblocks;
        // Once `total` is reached, later miniblocks of the block are not read, though their width
        // bytes were already stepped over.
        for (std::uint64_t m = 0; m < miniblocks && out.size() < total; ++m) {
            const int width = widths[m];
            if (width > 64) damaged("its delta-encoded values are damaged");
            // The last miniblock may hold fewer than per_miniblock values; only those need to be
            // present.
            const std::uint64_t count = std::min<std::uint64_t>(per_miniblock, total - out.size());
            const std::uint64_t full = per_miniblock * static_cast<std::uint64_t>(width) / 8;
            const std::uint64_t needed = (count * static_cast<std::uint64_t>(width) + 7) / 8;
            const auto available = static_cast<std::uint64_t>(stop - at);
            if (needed > available) damaged("its delta-encoded values run short");
            for (std::uint64_t i = 0; i < count; ++i) {
                value += min_delta + bits_at(at, i * static_cast<std::uint64_t>(width), width);
                keep(value);
            }
            // Steps over the miniblock's full padded size, or to the end if the data stops first;
            // for width 5 and 32 values per miniblock that is 20 bytes.
            at += std::min(full, available);
        }
    }
    // Points just past the deltas: for DELTA_LENGTH_BYTE_ARRAY the texts' bytes start here.
    return reinterpret_cast<const char*>(at);
}

// Texts of numbers.
char* put_unsigned128(char* p, unsigned __int128 magnitude, bool negative, int scale) {
    // Digits are collected lowest first, then written in reverse with a point before the last
    // `scale` digits.
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    while (n <= scale) digits[n++] = '0';
    if (negative) *p++ = '-';
    for (int i = n - 1; i >= 0; --i) {
        *p++ = digits[i];
        if (i == scale && scale > 0) *p++ = '.';
    }
    return p;
}

// Writes a signed unscaled decimal with `scale` fraction digits.
char* put_decimal(char* p, __int128 value, int scale) {
    const bool negative = value < 0;
    // Negates through unsigned arithmetic so that the most negative 128-bit value keeps its
    // magnitude.
    const auto magnitude =
        negative ? ~static_cast<unsigned __int128>(value) + 1 : static_cast<unsigned __int128>(value);
    return put_unsigned128(p, magnitude, negative, scale);
}

// A big-endian two's complement decimal of up to 16 bytes.
__int128 big_endian_decimal(const char* bytes, std::size_t size) {
    // Values wider than 16 bytes cannot fit __int128; an empty byte string reads as 0.
    if (size > 16) damaged("it holds a decimal wider than 16 bytes");
    if (size == 0) return 0;
    // Starting from all ones when the top bit is set sign-extends: bytes FF 38 shift in to
    // ...FFFF38, which is -200.
    unsigned __int128 value = (static_cast<unsigned char>(bytes[0]) & 0x80) ? ~static_cast<unsigned __int128>(0) : 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return static_cast<__int128>(value);
}

// Writes the text of one fixed-width value (`raw` in the file's byte order).
char* put_fixed(char* p, const ParquetTable::Column& column, const char* raw) {
    // Each number's text gets kMaxNumberText bytes of the arena, and the caller advances by what
    // was written.
    char* const limit = p + kMaxNumberText;
    switch (column.kind) {
    case TextKind::int32: {
        std::int32_t v;
        std::memcpy(&v, raw, 4);
        return std::to_chars(p, limit, v).ptr;
    }
    case TextKind::uint32: {
        std::uint32_t v;
        std::memcpy(&v, raw, 4);
        return std::to_chars(p, limit, v).ptr;
    }
    case TextKind::int64: {
        std::int64_t v;
        std::memcpy(&v, raw, 8);
        return std::to_chars(p, limit, v).ptr;
    }
    case TextKind::uint64: {
        std::uint64_t v;
        std::memcpy(&v, raw, 8);
        return std::to_chars(p, limit, v).ptr;
    }
    case TextKind::float32: {
        float v;
        std::memcpy(&v, raw, 4);
        // to_chars of a float writes the shortest text that reads back to the same float.
        return std::to_chars(p, limit, v).ptr;
    }
    case TextKind::float64: {
        double v;
        std::memcpy(&v, raw, 8);
        return put_shortest_double(p, v);
    }
    case TextKind::decimal:
        if (column.physical_type == kInt32) {
            std::int32_t v;
            std::memcpy(&v, raw, 4);
            return put_decimal(p, v, column.scale);
        }
        if (column.physical_type == kInt64) {
            std::int64_t v;
            std::memcpy(&v, raw, 8);
            return put_decimal(p, v, column.scale);
        }
        // FIXED_LEN_BYTE_ARRAY decimals are big-endian bytes of the column's type_length.
        return put_decimal(p, big_endian_decimal(raw, static_cast<std::size_t>(column.type_length)), column.scale);
    default:
        // Booleans and raw bytes have no fixed-width text here; decode_plain and the
        // byte-stream-split path handle or refuse those kinds before calling.
        return p;
    }
}

// The bytes one fixed-width value takes (0: variable or bit-packed).
std::size_t fixed_width(const ParquetTable::Column& column) {
    // Callers treat 0 as not decodable by width: decode_plain and byte-stream-split refuse it.
    switch (column.physical_type) {
    case kInt32:
    case kFloat:
        return 4;
    case kInt64:
    case kDouble:
        return 8;
    case kFixedLenByteArray:
        return static_cast<std::size_t>(column.type_length);
    default:
        return 0;
    }
}

// Booleans' texts are these static views, so they never use an arena.
constexpr std::string_view kTrue = "true", kFalse = "false";

}  // namespace

// What a column's cursor writes into, kept from one row group to the next:
// page buffers and batch texts sized once, not fresh memory for every group.
struct ParquetTable::ReadBuffers::Column {
    // One set per cursor position, owned by ReadBuffers through unique_ptr so its address stays
    // put while more are added; a cursor binds references to these members.
    Bytes arena, header, page, unpacked, dictionary_arena;
    std::vector<std::uint8_t> defs;
    std::vector<std::int64_t> ints;
    // The dictionary page's bytes, copied so its texts stay valid after page and unpacked are
    // reused for data pages.
    std::vector<char> dictionary_bytes;
    // dictionary holds views of the dictionary's entries; values holds a batch's non-null values
    // and texts the batch's values with empty views at nulls.
    std::vector<std::string_view> dictionary, values, texts;
    // value_entries holds the dictionary index of each non-null value, entries those indexes
    // spread over the batch with kNoEntry at nulls.
    std::vector<std::uint32_t> value_entries, entries;
    std::vector<double> numbers;
};

// Defined here, where ReadBuffers::Column is complete, so the unique_ptrs to it can be moved and
// destroyed.
ParquetTable::ReadBuffers::ReadBuffers() = default;
ParquetTable::ReadBuffers::~ReadBuffers() = default;
ParquetTable::ReadBuffers::ReadBuffers(ReadBuffers&&) noexcept = default;
ParquetTable::ReadBuffers& ParquetTable::ReadBuffers::operator=(ReadBuffers&&) noexcept = default;

namespace {

using Buffers = ParquetTable::ReadBuffers::Column;

// One chosen column of one row group: its pages read one at a time, each
// page's values turned into texts a batch at a time.
class ColumnCursor {
public:
    // `rows` is the row group's record count: a flat column holds one value per record, so it
    // bounds every page's values. Reading starts at the chunk's first page, which may be the
    // dictionary page.
    ColumnCursor(const ParquetTable::Column& column, const ParquetTable::Group::Chunk& chunk, std::uint64_t rows,
                 int fd, Buffers& buffers)
        : kept_(buffers),
          column_(column),
          fd_(fd),
          at_(chunk.start),
          end_(chunk.start + chunk.size),
          codec_(chunk.codec),
          rows_left_(rows) {
        // Room for kBatch numbers' texts at kMaxNumberText bytes each, 196608 bytes, reused for
        // every batch since decode never takes more than kBatch values.
        arena_.reserve(kBatch * kMaxNumberText);
    }

    // Values left in the current page, after reading pages until one has some.
    std::size_t available() {
        while (page_left_ == 0) load_page();
        // Dictionary pages, index pages and data pages of zero values leave page_left_ at 0, so
        // the loop above reads on; a chunk that ends first throws in load_page.
        return page_left_;
    }

    // Decodes the next n values (n <= available()) into texts, and for a
    // page of dictionary indexes each one's entry into entries; with
    // `as_numbers`, plain DOUBLEs without a null into numbers instead.
    void decode(std::size_t n, bool as_numbers) {
        // The numbers path needs the whole batch to be plain non-null DOUBLEs; otherwise the batch
        // comes as texts even when numbers were asked for, and batch() shows which.
        as_numbers_ = as_numbers && plain_doubles(n);
        if (as_numbers_) {
            // Vectors here only grow, so later batches reuse their memory.
            numbers_.resize(std::max(numbers_.size(), n));
            std::memcpy(numbers_.data(), value_at_, n * sizeof(double));
            value_at_ += n * sizeof(double);
            // Definition levels still advance, all of them 1 here, so later batches stay aligned
            // with defs_.
            if (column_.max_definition > 0) def_at_ += n;
            page_left_ -= n;
            rows_left_ -= n;
            return;
        }
        texts_.resize(std::max(texts_.size(), n));
        // Optional columns count their non-null values from the 0/1 definition levels; only those
        // values are stored in the page.
        std::size_t present = n;
        if (column_.max_definition > 0) {
            present = 0;
            for (std::size_t i = 0; i < n; ++i) present += defs_[def_at_ + i];
        }
        values_.resize(std::max(values_.size(), present));
        // PLAIN_DICTIONARY and RLE_DICTIONARY pages both carry indexes into the dictionary.
        from_dictionary_ = encoding_ == kPlainDictionary || encoding_ == kRleDictionary;
        if (from_dictionary_) {
            value_entries_.resize(std::max(value_entries_.size(), present));
            entries_.resize(std::max(entries_.size(), n));
        }
        // Texts made here may point into the page buffers, the dictionary or arena_, so they stay
        // valid only until this cursor decodes or loads again.
        decode_values(present, values_.data(), arena_.data());
        if (column_.max_definition > 0) {
            std::size_t v = 0;
            // Spreads the present values over the n records in order, putting an empty view and
            // kNoEntry where the level is 0.
            for (std::size_t i = 0; i < n; ++i) {
                const bool is_present = defs_[def_at_ + i] != 0;
                if (from_dictionary_) entries_[i] = is_present ? value_entries_[v] : ParquetTable::kNoEntry;
                texts_[i] = is_present ? values_[v++] : std::string_view();
            }
            def_at_ += n;
        } else {
            std::copy_n(values_.begin(), n, texts_.begin());
            if (from_dictionary_) std::copy_n(value_entries_.begin(), n, entries_.begin());
        }
        page_left_ -= n;
        rows_left_ -= n;
    }

    // The last batch: its texts, or its numbers when it came as numbers.
    ParquetTable::ColumnBatch batch(std::size_t n) const {
        // For numbers only the numbers span is filled; for texts the entries span is filled too
        // when the page held dictionary indexes.
        if (as_numbers_) return {{}, {}, std::span<const double>(numbers_.data(), n)};
        return {
            std::span<const std::string_view>(texts_.data(), n),
            from_dictionary_ ? std::span<const std::uint32_t>(entries_.data(), n) : std::span<const std::uint32_t>(),
            {}};
    }

private:
    // Whether the next n values are plain DOUBLEs, none of them null.
    bool plain_doubles(std::size_t n) const {
        // Only PLAIN pages store DOUBLEs as the raw eight bytes that can be copied straight.
        if (column_.kind != TextKind::float64 || encoding_ != kPlain) return false;
        if (column_.max_definition > 0)
            for (std::size_t i = 0; i < n; ++i)
                if (defs_[def_at_ + i] == 0) return false;
        // Checks room for all n doubles before decode copies them.
        if (n > static_cast<std::size_t>(value_end_ - value_at_) / sizeof(double)) damaged("a page's values run short");
        return true;
    }

    // Throws unless `bytes` remain between value_at_ and the page's end.
    void need(std::size_t bytes) const {
        if (static_cast<std::size_t>(value_end_ - value_at_) < bytes) damaged("a page's values run short");
    }

    // Decodes `count` values of the current page (the non-null ones) into out;
    // numbers' texts go to `arena`, kMaxNumberText bytes each at most.
    void decode_values(std::size_t count, std::string_view* out, char* arena) {
        switch (encoding_) {
        case kPlainDictionary:
        case kRleDictionary:
            // Indexes stop at the first one outside the dictionary; a short count means an index
            // past its end.
            if (indexes_.next_many(value_entries_.data(), count, static_cast<std::uint32_t>(dictionary_.size())) <
                count)
                damaged("a dictionary index points past its dictionary");
            for (std::size_t i = 0; i < count; ++i) out[i] = dictionary_[value_entries_[i]];
            return;
        case kRle:  // booleans
            // RLE booleans come from the hybrid decoder at width 1, any nonzero value reading as
            // true.
            for (std::size_t i = 0; i < count; ++i) out[i] = indexes_.next() ? kTrue : kFalse;
            return;
        case kPlain:
            decode_plain(count, out, arena);
            return;
        case kDeltaBinaryPacked:
            // All the page's integers were decoded in start_values; ints_at_ walks them across
            // batches.
            if (ints_at_ + count > ints_.size()) damaged("a page's values run short");
            for (std::size_t i = 0; i < count; ++i) {
                const std::int64_t v = ints_[ints_at_++];
                char* end;
                // Unsigned kinds reinterpret the stored bits: an INT32 holding -1 in a uint32
                // column prints as 4294967295.
                switch (column_.kind) {
                case TextKind::uint32:
                    end = std::to_chars(arena, arena + kMaxNumberText, static_cast<std::uint32_t>(v)).ptr;
                    break;
                case TextKind::uint64:
                    end = std::to_chars(arena, arena + kMaxNumberText, static_cast<std::uint64_t>(v)).ptr;
                    break;
                case TextKind::decimal:
                    end = put_decimal(arena, v, column_.scale);
                    break;
                default:
                    end = std::to_chars(arena, arena + kMaxNumberText, v).ptr;
                }
                out[i] = std::string_view(arena, static_cast<std::size_t>(end - arena));
                arena = end;
            }
            return;
        case kDeltaLengthByteArray:
            // Lengths were decoded in start_values, which also moved value_at_ to the first text
            // byte.
            if (ints_at_ + count > ints_.size()) damaged("a page's values run short");
            for (std::size_t i = 0; i < count; ++i) {
                const std::int64_t length = ints_[ints_at_++];
                if (length < 0) damaged("a page holds a text of negative length");
                need(static_cast<std::size_t>(length));
                out[i] = text_of(value_at_, static_cast<std::size_t>(length), arena);
                value_at_ += length;
            }
            return;
        case kByteStreamSplit: {
            const std::size_t width = fixed_width(column_);
            if (split_at_ + count > split_count_) damaged("a page's values run short");
            char raw[16];
            for (std::size_t i = 0; i < count; ++i, ++split_at_) {
                // BYTE_STREAM_SPLIT stores byte b of every value in stream b, each stream
                // split_count_ bytes long: with 3 values of width 4, value 1's bytes are at 1, 4,
                // 7 and 10.
                for (std::size_t b = 0; b < width; ++b) raw[b] = value_at_[b * split_count_ + split_at_];
                char* end = column_.kind == TextKind::bytes ? nullptr : put_fixed(arena, column_, raw);
                if (!end) {
                    // raw bytes split across streams cannot be viewed in place
                    damaged("a byte-stream-split column of raw bytes");
                }
                out[i] = std::string_view(arena, static_cast<std::size_t>(end - arena));
                arena = end;
            }
            return;
        }
        default:
            damaged("unsupported encoding");
        }
    }

    // A byte array's text: its bytes, or a decimal's digits.
    std::string_view text_of(const char* bytes, std::size_t size, char*& arena) const {
        // Non-decimal bytes are viewed in place in the page or dictionary buffer, without copying.
        if (column_.kind != TextKind::decimal) return {bytes, size};
        char* end = put_decimal(arena, big_endian_decimal(bytes, size), column_.scale);
        const std::string_view text(arena, static_cast<std::size_t>(end - arena));
        arena = end;
        return text;
    }

    void decode_plain(std::size_t count, std::string_view* out, char* arena) {
        // Booleans are bit-packed, least significant bit first; bool_bit_ counts from the start of
        // the values, so value_at_ stays put and the check covers all bits read so far.
        if (column_.physical_type == kBoolean) {
            const std::size_t bits = bool_bit_ + count;
            need((bits + 7) / 8);
            const auto* bytes = reinterpret_cast<const unsigned char*>(value_at_);
            for (std::size_t i = 0; i < count; ++i, ++bool_bit_)
                out[i] = (bytes[bool_bit_ / 8] >> (bool_bit_ % 8)) & 1 ? kTrue : kFalse;
            return;
        }
        if (column_.physical_type == kByteArray) {
            for (std::size_t i = 0; i < count; ++i) {
                need(4);
                // Each PLAIN byte array is a four-byte little-endian length followed by its bytes.
                const std::uint32_t length = load_u32(value_at_);
                value_at_ += 4;
                need(length);
                out[i] = text_of(value_at_, length, arena);
                value_at_ += length;
            }
            return;
        }
        const std::size_t width = fixed_width(column_);
        // One check covers the whole batch of fixed-width values.
        if (width == 0 || count > static_cast<std::size_t>(value_end_ - value_at_) / width)
            damaged("a page's values run short");
        if (column_.kind == TextKind::bytes) {
            // Raw fixed-length bytes are viewed in place.
            for (std::size_t i = 0; i < count; ++i, value_at_ += width) out[i] = {value_at_, width};
            return;
        }
        for (std::size_t i = 0; i < count; ++i, value_at_ += width) {
            char* end = put_fixed(arena, column_, value_at_);
            out[i] = std::string_view(arena, static_cast<std::size_t>(end - arena));
            arena = end;
        }
    }

    // Reads a page header at at_ within the column chunk.
    PageHeader read_header(std::size_t& header_size) {
        // A header's length is unknown before decoding, so it tries a 1024-byte window and on
        // failure one eight times larger, capped at the chunk's end: 1 KiB, 8 KiB, 64 KiB, 512
        // KiB, 4 MiB, then 32 MiB, after which the failure is raised.
        const std::uint64_t left = end_ - at_;
        std::uint64_t window = std::min<std::uint64_t>(left, 1024);
        for (;;) {
            char* bytes = header_.reserve(static_cast<std::size_t>(window));
            read_exactly(fd_, at_, bytes, static_cast<std::size_t>(window));
            try {
                // header_size receives the bytes the header took, for load_page to step over.
                return decode_page_header({bytes, static_cast<std::size_t>(window)}, header_size);
            } catch (const ParquetDamage&) {
                // Statistics may make a header longer than the first look.
                if (window == left || window >= (16u << 20)) throw;
                window = std::min<std::uint64_t>(left, window * 8);
            }
        }
    }

    // The page's bytes unpacked: `packed` bytes of the file unpacked to `size`.
    const char* unpack(const char* packed, std::size_t packed_size, std::size_t size, bool compressed) {
        // DATA_PAGE_V2 may say its data is stored uncompressed; then, as with the UNCOMPRESSED
        // codec, the bytes are used in place and must already be the unpacked size.
        if (!compressed || codec_ == kUncompressed) {
            if (packed_size != size) damaged("a page's size differs from its unpacked size");
            return packed;
        }
        // V2 levels stay in page_ while their data is unpacked here, so the two buffers must stay
        // apart.
        char* into = unpacked_.reserve(size);
        unpack_page(codec_, {packed, packed_size}, into, size);
        return into;
    }

    void load_page() {
        // at_ reaching end_ with values still owed means the chunk has fewer values than records.
        if (at_ >= end_) damaged("column " + quoted(column_.name) + " ends before its row group's last record");
        std::size_t header_size = 0;
        const PageHeader page = read_header(header_size);
        at_ += header_size;
        // Sizes come from the file, so each is bounded before a buffer is sized: the packed bytes
        // by the chunk, the unpacked size by kMaxPageBytes.
        if (page.compressed_size < 0 || page.uncompressed_size < 0)
            damaged("a page header of column " + quoted(column_.name) + " is damaged");
        if (static_cast<std::uint64_t>(page.compressed_size) > end_ - at_)
            damaged("a page header of column " + quoted(column_.name) + " claims " +
                    std::to_string(page.compressed_size) + " bytes, more than its column chunk holds");
        if (page.uncompressed_size > kMaxPageBytes)
            damaged("a page of column " + quoted(column_.name) + " claims to unpack to " +
                    std::to_string(page.uncompressed_size) + " bytes");
        // The whole packed page is read at once into page_, replacing the previous page's bytes.
        char* body = page_.reserve(static_cast<std::size_t>(page.compressed_size));
        read_exactly(fd_, at_, body, static_cast<std::size_t>(page.compressed_size));
        at_ += static_cast<std::uint64_t>(page.compressed_size);
        const auto packed_size = static_cast<std::size_t>(page.compressed_size);
        const auto size = static_cast<std::size_t>(page.uncompressed_size);

        // A dictionary page is always unpacked with the chunk's codec and decoded whole; it gives
        // no values of its own.
        if (page.type == kDictionaryPage) {
            load_dictionary(page, unpack(body, packed_size, size, true), size);
            return;
        }
        if (page.type != kDataPage && page.type != kDataPageV2) return;  // index pages and the like
        // In a flat column each value is one record, so a page may not hold more than the records
        // still owed.
        if (page.num_values < 0 || page.num_values > kMaxPageValues ||
            static_cast<std::uint64_t>(page.num_values) > rows_left_)
            damaged("a page of column " + quoted(column_.name) + " holds more values than its row group has records");
        const auto values = static_cast<std::size_t>(page.num_values);

        const char* data;
        const char* data_end;
        const char* levels = nullptr;
        const char* levels_end = nullptr;
        // V1 pages compress levels and values together; the definition levels come first as a
        // four-byte length and that many RLE bytes.
        if (page.type == kDataPage) {
            data = unpack(body, packed_size, size, true);
            data_end = data + size;
            // Required columns carry no definition levels; only definition levels are read.
            if (column_.max_definition > 0) {
                if (page.definition_level_encoding != kRle)
                    throw ParquetUnsupported("column " + quoted(column_.name) +
                                             " has levels in an encoding this program does not read");
                if (size < 4 || load_u32(data) > size - 4) damaged("a page's levels run past its end");
                levels = data + 4;
                levels_end = levels + load_u32(data);
                data = levels_end;
            }
        } else {
            // V2 pages store repetition then definition levels uncompressed before the values;
            // only the values pass through the codec.
            const std::int64_t level_bytes = page.definition_levels_size + page.repetition_levels_size;
            if (page.definition_levels_size < 0 || page.repetition_levels_size < 0 ||
                level_bytes > page.compressed_size || level_bytes > page.uncompressed_size)
                damaged("a page's levels run past its end");
            // Definition levels follow the repetition levels.
            levels = body + page.repetition_levels_size;
            levels_end = levels + page.definition_levels_size;
            data = unpack(body + level_bytes, packed_size - static_cast<std::size_t>(level_bytes),
                          size - static_cast<std::size_t>(level_bytes), page.is_compressed);
            data_end = data + (size - static_cast<std::size_t>(level_bytes));
        }

        std::size_t present = values;
        if (column_.max_definition > 0) {
            // Levels are 0 or 1 since max_definition is at most 1, so width 1 reads them; their
            // sum is the page's non-null count.
            HybridDecoder levels_decoder;
            levels_decoder.reset(levels, levels_end, 1);
            defs_.resize(values);
            present = 0;
            for (std::size_t i = 0; i < values; ++i) {
                const std::uint32_t level = levels_decoder.next();
                if (level > 1) damaged("a page's definition levels are damaged");
                defs_[i] = static_cast<std::uint8_t>(level);
                present += level;
            }
            def_at_ = 0;
        }
        // `present` sizes the value decoding: delta values and byte-stream-split streams are
        // checked against it.
        start_values(page.encoding, data, data_end, present);
        page_left_ = values;
    }

    // Sets up the decoder for the page's encoding; PLAIN needs nothing beyond value_at_ and
    // value_end_, the others prepare their state here.
    void start_values(int encoding, const char* data, const char* end, std::size_t present) {
        encoding_ = encoding;
        value_at_ = data;
        value_end_ = end;
        bool_bit_ = 0;
        switch (encoding) {
        case kPlain:
            return;
        case kPlainDictionary:
        case kRleDictionary: {
            // has_dictionary_ starts false for each cursor, so a dictionary left in the shared
            // buffers by an earlier row group is never used for this one.
            if (!has_dictionary_)
                damaged("column " + quoted(column_.name) + " has dictionary indexes but no dictionary");
            // A page whose values are all null may carry no index bytes at all.
            if (data == end) {
                if (present > 0) damaged("a page's dictionary indexes run short");
                indexes_.reset(data, end, 0);
                return;
            }
            // Dictionary indexes start with one byte giving their bit width.
            const int width = static_cast<unsigned char>(*data);
            if (width > 32) damaged("a page's dictionary indexes are damaged");
            indexes_.reset(data + 1, end, width);
            return;
        }
        case kRle:
            // RLE booleans carry a four-byte length before their hybrid-encoded bits.
            if (column_.physical_type != kBoolean || end - data < 4 ||
                load_u32(data) > static_cast<std::size_t>(end - data - 4))
                damaged("a page's run-length values are damaged");
            indexes_.reset(data + 4, data + 4 + load_u32(data), 1);
            return;
        case kDeltaBinaryPacked:
            if (column_.physical_type != kInt32 && column_.physical_type != kInt64)
                damaged("a page uses delta encoding on values that are no integers");
            // The whole page's integers are decoded now, at most `present` of them.
            decode_delta_binary(data, end, present, column_.physical_type == kInt32, ints_);
            ints_at_ = 0;
            return;
        case kDeltaLengthByteArray:
            if (column_.physical_type != kByteArray) damaged("a page uses length encoding on values that are no texts");
            // value_at_ moves past the lengths, to where the texts' bytes begin.
            value_at_ = decode_delta_binary(data, end, present, false, ints_);
            ints_at_ = 0;
            return;
        case kByteStreamSplit: {
            const std::size_t width = fixed_width(column_);
            // All present values' streams must fit: each stream is `present` bytes long.
            if (width == 0 || width > 16 || column_.kind == TextKind::bytes ||
                present > static_cast<std::size_t>(end - data) / width)
                damaged("a page's byte-stream-split values are damaged");
            split_count_ = present;
            split_at_ = 0;
            return;
        }
        default:
            throw ParquetUnsupported("column " + quoted(column_.name) + " has values in encoding " +
                                     std::to_string(encoding) + ", which this program does not read");
        }
    }

    void load_dictionary(const PageHeader& page, const char* data, std::size_t size) {
        // Dictionaries are read as PLAIN values under either encoding.
        if (page.encoding != kPlain && page.encoding != kPlainDictionary)
            throw ParquetUnsupported("column " + quoted(column_.name) +
                                     " has a dictionary in an encoding this program does not read");
        const std::size_t width = fixed_width(column_);
        // At most one value per bit of the page, as booleans are the densest, and fixed-width
        // values must all fit.
        if (page.num_values < 0 || page.num_values > kMaxPageValues ||
            static_cast<std::uint64_t>(page.num_values) > std::uint64_t{size} * 8 ||
            (width > 0 && static_cast<std::uint64_t>(page.num_values) * width > size))
            damaged("a dictionary page of column " + quoted(column_.name) + " claims more values than it holds");
        const auto count = static_cast<std::size_t>(page.num_values);
        // The dictionary's bytes and texts outlive the page buffers.
        dictionary_bytes_.assign(data, data + size);
        // Raw bytes and booleans never write to the arena, so one byte suffices; the +1 keeps the
        // arena's pointer non-null even for an empty dictionary.
        const bool texts_made = column_.kind != TextKind::bytes && column_.kind != TextKind::boolean;
        dictionary_arena_.reserve(texts_made ? count * kMaxNumberText + 1 : 1);
        dictionary_.resize(count);
        // Borrows the PLAIN decoder's state; start_values resets it for the next data page.
        encoding_ = kPlain;
        value_at_ = dictionary_bytes_.data();
        value_end_ = value_at_ + size;
        bool_bit_ = 0;
        // Numbers' texts take at most kMaxNumberText bytes each, so the batch
        // arena's size per value holds for the whole dictionary too.
        decode_plain(count, dictionary_.data(), dictionary_arena_.data());
        has_dictionary_ = true;
    }

    // Buffers borrowed from ReadBuffers; they must outlive the cursor.
    Buffers& kept_;
    const ParquetTable::Column& column_;
    int fd_;
    // at_ is the file offset of the next page header and end_ the chunk's end.
    std::uint64_t at_, end_;
    int codec_;
    // Records still owed by this column in the row group.
    std::uint64_t rows_left_;
    Bytes &arena_ = kept_.arena, &header_ = kept_.header, &page_ = kept_.page, &unpacked_ = kept_.unpacked;
    // Values left in the current data page.
    std::size_t page_left_ = 0;
    std::vector<std::uint8_t>& defs_ = kept_.defs;
    // Position in defs_ of the next record's definition level.
    std::size_t def_at_ = 0;
    int encoding_ = kPlain;
    const char* value_at_ = nullptr;
    const char* value_end_ = nullptr;
    // Bits of a PLAIN boolean page consumed so far.
    std::size_t bool_bit_ = 0;
    // Reads dictionary indexes or RLE booleans of the current page.
    HybridDecoder indexes_;
    std::vector<std::int64_t>& ints_ = kept_.ints;
    std::size_t ints_at_ = 0;
    // Stream length and next value position of a byte-stream-split page.
    std::size_t split_count_ = 0, split_at_ = 0;
    bool has_dictionary_ = false;
    std::vector<char>& dictionary_bytes_ = kept_.dictionary_bytes;
    Bytes& dictionary_arena_ = kept_.dictionary_arena;
    std::vector<std::string_view>&dictionary_ = kept_.dictionary, &values_ = kept_.values, &texts_ = kept_.texts;
    bool from_dictionary_ = false;
    std::vector<std::uint32_t>&value_entries_ = kept_.value_entries, &entries_ = kept_.entries;
    std::vector<double>& numbers_ = kept_.numbers;
    bool as_numbers_ = false;
};

// Chooses how values are written as text from the physical type and the logical or converted
// annotation, a logical decimal's scale winning over the converted one. Example: INT32 with
// UINT_32 gives uint32; a 20-byte FIXED_LEN_BYTE_ARRAY decimal gives unsupported.
TextKind kind_of(const SchemaElement& e, int& scale) {
    const bool decimal = e.converted_type == kDecimal || e.logical_type == kLogicalDecimal;
    scale = e.logical_type == kLogicalDecimal ? e.logical_scale : e.scale;
    // A decimal scale below 0 or above 38 makes the column unsupported whatever its physical type.
    if (decimal && (scale < 0 || scale > kMaxDecimalScale)) return TextKind::unsupported;
    const bool is_unsigned = (e.logical_type == kLogicalInteger && !e.logical_signed) || e.converted_type == kUint8 ||
                             e.converted_type == kUint16 || e.converted_type == kUint32 || e.converted_type == kUint64;
    switch (e.type) {
    case kBoolean:
        return TextKind::boolean;
    case kInt32:
        return decimal ? TextKind::decimal : is_unsigned ? TextKind::uint32 : TextKind::int32;
    case kInt64:
        return decimal ? TextKind::decimal : is_unsigned ? TextKind::uint64 : TextKind::int64;
    case kFloat:
        return TextKind::float32;
    case kDouble:
        return TextKind::float64;
    case kByteArray:
        return decimal ? TextKind::decimal : TextKind::bytes;
    case kFixedLenByteArray:
        if (e.type_length <= 0) return TextKind::unsupported;
        if (decimal) return e.type_length <= 16 ? TextKind::decimal : TextKind::unsupported;
        return TextKind::bytes;
    default:
        return TextKind::unsupported;
    }
}

// Counts the leaves under schema element `at` (moved past its subtree).
std::size_t count_leaves(const std::vector<SchemaElement>& schema, std::size_t& at, int depth) {
    // The depth cap keeps recursion on a damaged schema bounded.
    if (at >= schema.size() || depth > 100) damaged("its schema is damaged");
    const SchemaElement& e = schema[at++];
    // An element without children is a leaf, one column chunk in each row group; a list column of
    // group, group, leaf counts 1.
    if (e.num_children <= 0) return 1;
    // A parent cannot claim more children than elements remain.
    if (static_cast<std::size_t>(e.num_children) > schema.size() - at) damaged("its schema is damaged");
    std::size_t leaves = 0;
    for (int c = 0; c < e.num_children; ++c) leaves += count_leaves(schema, at, depth + 1);
    return leaves;
}

}  // namespace

// Passes the descriptor, path and the record taken at opening to the shared check.
void ParquetTable::check_unchanged() const { tabulome::check_unchanged(fd_, path_, opened_); }

// The head must start and the tail end with PAR1; either may be longer than four bytes.
bool ParquetTable::looks_like_parquet(std::string_view head, std::string_view tail) {
    return head.starts_with(kMagic) && tail.ends_with(kMagic);
}

bool ParquetTable::looks_like_parquet(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO; anything not a regular file of at least 8
    // bytes gets false.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Failure to open means no, not an error.
    if (fd < 0) return false;
    struct stat st {};
    bool result = false;
    char head[4], tail[4];
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 8 && ::pread(fd, head, 4, 0) == 4 &&
        ::pread(fd, tail, 4, st.st_size - 4) == 4)
        result = looks_like_parquet({head, 4}, {tail, 4});
    ::close(fd);
    return result;
}

// Reads the whole footer and keeps only what reading needs: the top-level columns and each row
// group's record count and chunk positions. The descriptor stays open for the object's life.
ParquetTable::ParquetTable(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw FileError(path_, std::string("cannot be opened: ") + std::strerror(errno));
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw FileError(path_, std::string("cannot be read: ") + std::strerror(errno));
        if (!S_ISREG(st.st_mode)) throw FileError(path_, "is not a regular file");
        // opened_ is what check_unchanged later compares against.
        opened_ = *version_of_open(fd_);
        size_ = static_cast<std::uint64_t>(st.st_size);
        // Twelve bytes: the leading magic, the footer length and the trailing magic.
        if (size_ < 12) throw FileError(path_, "is too short to be a Parquet file");
        char head[4], tail[8];
        read_exactly(fd_, 0, head, 4);
        // The last eight bytes are the footer's length, little-endian, then the trailing magic.
        read_exactly(fd_, size_ - 8, tail, 8);
        if (!looks_like_parquet({head, 4}, {tail, 8}))
            throw FileError(path_, "is not a Parquet file (it does not start and end with PAR1)");
        const std::uint64_t footer_size = load_u32(tail);
        // The footer must fit between the leading magic and the final eight bytes, and within 1
        // GiB.
        if (footer_size > size_ - 12 || footer_size > kMaxFooterBytes)
            throw FileError(path_, "its footer claims " + std::to_string(footer_size) +
                                       " bytes, more than the file holds; the file is cut short or damaged");
        std::string footer(footer_size, '\0');
        read_exactly(fd_, size_ - 8 - footer_size, footer.data(), footer.size());
        const FileMetaData meta = decode_file_metadata(footer);
        // Column chunks must lie before the footer.
        const std::uint64_t data_end = size_ - 8 - footer_size;

        const std::vector<SchemaElement>& schema = meta.schema;
        // schema[0] is the root; its children, in order, are the table's columns, each followed by
        // its own subtree.
        if (schema.empty() || schema[0].num_children < 0 ||
            static_cast<std::size_t>(schema[0].num_children) > schema.size() - 1)
            damaged("its schema is damaged");
        std::size_t at = 1, leaf = 0;
        for (int c = 0; c < schema[0].num_children; ++c) {
            if (at >= schema.size()) damaged("its schema is damaged");
            const SchemaElement& e = schema[at];
            Column column;
            column.name = e.name;
            // chunk is the index of the column's first leaf among each row group's chunks; a
            // nested column spans several leaves.
            column.chunk = leaf;
            const std::size_t leaves = count_leaves(schema, at, 0);
            leaf += leaves;
            // Groups and repeated fields become nested columns: listed by name, but refused by
            // check_choosable.
            column.nested = e.num_children > 0 || e.repetition == kRepeated;
            if (!column.nested) {
                column.physical_type = e.type;
                column.type_length = e.type_length;
                // Optional flat columns have definition levels of 0 or 1; required ones have none.
                column.max_definition = e.repetition == kOptional ? 1 : 0;
                column.kind = kind_of(e, column.scale);
            }
            names_.push_back(column.name);
            columns_.push_back(std::move(column));
        }

        for (std::size_t g = 0; g < meta.row_groups.size(); ++g) {
            const RowGroup& in = meta.row_groups[g];
            if (in.num_rows < 0) damaged("row group " + std::to_string(g + 1) + " claims a negative number of records");
            Group group;
            group.rows = static_cast<std::uint64_t>(in.num_rows);
            // row_count_ sums all groups, empty ones too.
            row_count_ += group.rows;
            // Every row group must have one chunk per leaf of the schema.
            if (in.columns.size() != leaf)
                damaged("row group " + std::to_string(g + 1) + " has " + std::to_string(in.columns.size()) +
                        " column chunks for " + std::to_string(leaf) + " columns");
            // An empty row group is never read: its offsets may point anywhere.
            if (group.rows > 0) {
                for (const ColumnChunk& c : in.columns) {
                    Group::Chunk chunk;
                    chunk.codec = c.codec;
                    chunk.values = c.num_values;
                    // Pages start at the dictionary page when one lies before the first data page;
                    // an offset below 4 would fall in the leading magic.
                    const std::int64_t start =
                        c.dictionary_page_offset >= 4 && c.dictionary_page_offset < c.data_page_offset
                            ? c.dictionary_page_offset
                            : c.data_page_offset;
                    // A chunk without metadata, or one not wholly between the magic and the
                    // footer, is damage; the size check subtracts to avoid overflow.
                    if (!c.has_meta || start < 4 || c.total_compressed_size < 0 ||
                        static_cast<std::uint64_t>(start) > data_end ||
                        static_cast<std::uint64_t>(c.total_compressed_size) >
                            data_end - static_cast<std::uint64_t>(start))
                        damaged("a column chunk of row group " + std::to_string(g + 1) +
                                " lies outside the file's data");
                    chunk.start = static_cast<std::uint64_t>(start);
                    chunk.size = static_cast<std::uint64_t>(c.total_compressed_size);
                    group.chunks.push_back(chunk);
                }
            }
            groups_.push_back(std::move(group));
        }
    } catch (const ParquetUnsupported& e) {
        ::close(fd_);
        // Each handler closes the descriptor, since no destructor runs when the constructor
        // throws; the two decoding kinds gain the path through FileError.
        throw FileError(path_, std::string("is a Parquet file this program cannot read: ") + e.what());
    } catch (const ParquetDamage& e) {
        ::close(fd_);
        throw FileError(path_, std::string("is a damaged Parquet file: ") + e.what());
    } catch (...) {
        ::close(fd_);
        // Other exceptions, FileError among them, pass on unchanged after closing.
        throw;
    }
}

ParquetTable::~ParquetTable() { ::close(fd_); }

// at() throws std::out_of_range for a group index past the end.
std::uint64_t ParquetTable::row_group_rows(std::size_t group) const { return groups_.at(group).rows; }

// Throws FileError for a nested column or one kind_of could not map; at() throws for an index past
// the columns.
void ParquetTable::check_choosable(std::size_t index) const {
    const Column& column = columns_.at(index);
    if (column.nested)
        throw FileError(path_, "its column " + quoted(column.name) +
                                   " is a nested, list or map column; only flat columns can be chosen");
    if (column.kind == TextKind::unsupported)
        throw FileError(path_, "its column " + quoted(column.name) + " has a type this program cannot read as text");
}

void ParquetTable::read_row_group(std::size_t group_index, std::span<const std::size_t> chosen, const OnRow& on_row,
                                  ReadBuffers* buffers) const {
    // One row of views reused for every record: on_row sees views valid only during its call.
    std::vector<std::string_view> row(chosen.size());
    read_row_group_batches(
        group_index, chosen,
        [&](std::size_t n, std::span<const ColumnBatch> columns) {
            for (std::size_t i = 0; i < n; ++i) {
                // No numbers are asked for, so every batch carries texts.
                for (std::size_t k = 0; k < columns.size(); ++k) row[k] = columns[k].texts[i];
                on_row(row);
            }
        },
        buffers);
}

void ParquetTable::read_row_group_batches(std::size_t group_index, std::span<const std::size_t> chosen,
                                          const OnBatch& on_batch, ReadBuffers* buffers,
                                          std::span<const bool> as_numbers) const {
    const Group& group = groups_.at(group_index);
    // Columns are checked before anything else, so an unchoosable column is refused even for an
    // empty row group.
    for (const std::size_t c : chosen) check_choosable(c);
    if (group.rows == 0) return;
    try {
        // One cursor per distinct column; a column chosen twice is read once.
        std::vector<std::size_t> distinct;
        std::vector<std::size_t> cursor_of(chosen.size());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const auto found = std::find(distinct.begin(), distinct.end(), chosen[k]);
            // cursor_of maps each chosen position to its cursor: chosen 3, 1, 3 gives distinct 3,
            // 1 and cursor_of 0, 1, 0.
            cursor_of[k] = static_cast<std::size_t>(found - distinct.begin());
            if (found == distinct.end()) distinct.push_back(chosen[k]);
        }
        // A column goes as numbers only if as_numbers is non-empty and none of its positions
        // covered by as_numbers is false; positions past as_numbers' end do not refuse.
        std::vector<char> numbers(distinct.size(), !as_numbers.empty());
        for (std::size_t k = 0; k < as_numbers.size() && k < chosen.size(); ++k)
            if (!as_numbers[k]) numbers[cursor_of[k]] = false;
        ReadBuffers local;
        // Without caller buffers a local set serves this group alone; with them, memory carries
        // across groups.
        ReadBuffers& kept = buffers ? *buffers : local;
        while (kept.columns_.size() < distinct.size()) kept.columns_.push_back(std::make_unique<Buffers>());
        std::vector<std::unique_ptr<ColumnCursor>> cursors;
        for (const std::size_t c : distinct) {
            const Column& column = columns_[c];
            const Group::Chunk& chunk = group.chunks.at(column.chunk);
            // Codecs are checked before any page is read.
            if (!codec_supported(chunk.codec))
                throw ParquetUnsupported("column " + quoted(column.name) + " is packed with " +
                                         codec_name(chunk.codec) + ", which this program does not read");
            cursors.push_back(
                std::make_unique<ColumnCursor>(column, chunk, group.rows, fd_, *kept.columns_[cursors.size()]));
        }
        std::vector<ColumnBatch> batch(chosen.size());
        std::uint64_t done = 0;
        while (done < group.rows) {
            // A batch stops at the nearest page end of any column, so every cursor decodes within
            // one page: with 10000 records left and pages holding 3000 and 5000 values, n is 3000.
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, group.rows - done));
            for (auto& cursor : cursors) n = std::min(n, cursor->available());
            // Every cursor decodes before the batch is handed on, and on_batch runs before the
            // next available() may load a page, so its views hold during its call.
            for (std::size_t c = 0; c < cursors.size(); ++c) cursors[c]->decode(n, numbers[c]);
            // Columns chosen twice share one cursor's batch.
            for (std::size_t k = 0; k < chosen.size(); ++k) batch[k] = cursors[cursor_of[k]]->batch(n);
            on_batch(n, batch);
            done += n;
        }
    } catch (const ParquetUnsupported& e) {
        // check_choosable's FileError is thrown outside this try; here only decoding failures gain
        // the path.
        throw FileError(path_, std::string("is a Parquet file this program cannot read: ") + e.what());
    } catch (const ParquetDamage& e) {
        throw FileError(path_, std::string("is a damaged Parquet file: ") + e.what());
    }
}

}  // namespace tabulome
