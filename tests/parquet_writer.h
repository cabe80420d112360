/*
 * Builds uncompressed Parquet files byte by byte, so a test can lay out pages and footers as it
 * likes and damage them on purpose. CompactWriter appends Thrift compact-protocol values to its
 * bytes string and keeps one last-field id for each open struct, so field headers can be written
 * as small deltas; each begin or begin_element must be paired with an end. page_bytes puts a
 * PageHeader in front of a TestPage body. parquet_file writes each row group's pages after the
 * leading PAR1 and remembers where each chunk lies. It then writes a FileMetaData that points at
 * those offsets, followed by its length and the closing PAR1.
 */
#pragma once
// A minimal Parquet writer for the tests: the Thrift compact encoding of a
// footer and of page headers, and pages assembled by hand, so that a test can
// build what the fixture writers do not make (a dictionary spilling to plain
// pages, empty row groups pointing nowhere, REQUIRED columns) and damage it
// on purpose.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome::testing {

// Field ids are encoded relative to the last id written in the innermost open struct, so structs
// must be opened and closed in nesting order.
class CompactWriter {
public:
    std::string bytes;

    // Seven bits go into each byte, lowest bits first, and every byte but the last has its high
    // bit set: 300 becomes 0xAC 0x02.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        bytes += static_cast<char>(v);
    }
    // Maps signed values to unsigned ones so that small magnitudes stay short: 0 gives 0, -1 gives
    // 1, 1 gives 2 and -7 gives 13.
    void zigzag(std::int64_t v) { varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
    // The high nibble holds the distance from the previous field of the same struct and the low
    // nibble holds the type; an id that goes backwards or jumps by more than 15 gets a lone type
    // byte followed by the id itself.
    void field(int id, int type) {
        const int delta = id - last_.back();
        if (delta > 0 && delta <= 15) {
            bytes += static_cast<char>((delta << 4) | type);
        } else {
            bytes += static_cast<char>(type);
            zigzag(id);
        }
        last_.back() = id;
    }
    // Type codes 5, 6, 8, 12 and 9 are the compact protocol's i32, i64, binary, struct and list;
    // i32 takes a 64-bit value, so a test can write any number into it.
    void i32(int id, std::int64_t v) { field(id, 5), zigzag(v); }
    void i64(int id, std::int64_t v) { field(id, 6), zigzag(v); }
    void binary(int id, std::string_view s) { field(id, 8), text(s); }
    void text(std::string_view s) { varint(s.size()), bytes += s; }
    // end writes the stop byte and pops this struct's counter, which starts at 0.
    void begin(int id) { field(id, 12), last_.push_back(0); }
    // A list element has no field header, so only a fresh id counter is pushed.
    void begin_element() { last_.push_back(0); }  // a struct inside a list
    void end() { bytes += '\0', last_.pop_back(); }
    // A size up to 14 shares one byte with the element type; 15 or more puts 0xF in the high
    // nibble and writes the size as a varint after it.
    void list(int id, int element_type, std::size_t size) {
        field(id, 9);
        if (size < 15) {
            bytes += static_cast<char>((size << 4) | element_type);
        } else {
            bytes += static_cast<char>(0xF0 | element_type);
            varint(size);
        }
    }

private:
    std::vector<int> last_{0};
};

inline std::string le32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string le64(std::int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
// PLAIN byte arrays.
inline std::string plain_texts(std::initializer_list<std::string_view> texts) {
    std::string out;
    // Each text is preceded by its length in four bytes, so {"A", "B"} gives 10 bytes.
    for (const auto t : texts) out += le32(static_cast<std::uint32_t>(t.size())) + std::string(t);
    return out;
}

// The body must already hold any level bytes the page needs, because page_bytes adds only the
// header.
struct TestPage {
    int type = 0;  // 0 data page v1, 2 dictionary page
    int encoding = 0;
    std::int64_t num_values = 0;
    std::string body;                // uncompressed
    std::int64_t claimed_size = -1;  // compressed size in the header, if not the body's
};

// A page header and its body, uncompressed.
inline std::string page_bytes(const TestPage& page) {
    // PageHeader fields are 1 type, 2 uncompressed size and 3 compressed size; the body is never
    // compressed, so the two sizes match unless claimed_size makes field 3 differ.
    CompactWriter w;
    w.i32(1, page.type);
    w.i32(2, static_cast<std::int64_t>(page.body.size()));
    w.i32(3, page.claimed_size >= 0 ? page.claimed_size : static_cast<std::int64_t>(page.body.size()));
    // Field 7 is the dictionary page header and field 5 the v1 data page header; both begin with
    // the value count and the encoding.
    w.begin(page.type == 2 ? 7 : 5);
    w.i32(1, page.num_values);
    w.i32(2, page.encoding);
    if (page.type == 0) w.i32(3, 3), w.i32(4, 3);  // RLE levels
    w.end();
    // The first end closes the inner page header and the second closes the PageHeader.
    w.end();
    return w.bytes + page.body;
}

// type uses Parquet's physical type numbers, such as 2 for INT64 and 6 for BYTE_ARRAY;
// converted_type is written only when it is 0 or above.
struct TestColumn {
    std::string name;
    int type;        // physical type
    int repetition;  // 0 required, 1 optional
    int converted_type = -1;
};

struct TestChunk {
    std::vector<TestPage> pages;
    std::int64_t offset_if_empty = 0;  // where an empty chunk claims to be
};

struct TestRowGroup {
    std::int64_t rows = 0;
    std::vector<TestChunk> chunks;  // one per column
};

// An uncompressed file of flat columns.
inline std::string parquet_file(const std::vector<TestColumn>& columns, const std::vector<TestRowGroup>& groups) {
    std::string file = "PAR1";
    struct Placed {
        std::int64_t offset, size, dictionary;
    };
    std::vector<std::vector<Placed>> placed;
    std::int64_t total_rows = 0;
    for (const TestRowGroup& group : groups) {
        total_rows += group.rows;
        auto& row = placed.emplace_back();
        for (const TestChunk& chunk : group.chunks) {
            // An empty chunk writes no bytes and keeps the offset the test gives it, with size 0
            // and no dictionary.
            if (chunk.pages.empty()) {
                row.push_back({chunk.offset_if_empty, 0, -1});
                continue;
            }
            const auto start = static_cast<std::int64_t>(file.size());
            std::int64_t data = -1, dictionary = -1;
            for (const TestPage& page : chunk.pages) {
                if (page.type == 2) dictionary = static_cast<std::int64_t>(file.size());
                else if (data < 0) data = static_cast<std::int64_t>(file.size());
                file += page_bytes(page);
            }
            // The offset is the chunk's first data page, or its start when it holds only a
            // dictionary. The size runs from its first page to its last, dictionary included.
            row.push_back({data >= 0 ? data : start, static_cast<std::int64_t>(file.size()) - start, dictionary});
        }
    }
    CompactWriter w;
    // FileMetaData begins with version 1 and a flat schema: a root element named schema with one
    // child for each column.
    w.i32(1, 1);
    w.list(2, 12, columns.size() + 1);
    w.begin_element();
    w.binary(4, "schema");
    w.i32(5, static_cast<std::int64_t>(columns.size()));
    w.end();
    for (const TestColumn& c : columns) {
        w.begin_element();
        w.i32(1, c.type);
        w.i32(3, c.repetition);
        w.binary(4, c.name);
        if (c.converted_type >= 0) w.i32(6, c.converted_type);
        w.end();
    }
    // num_rows is the sum of all groups' rows, empty groups included.
    w.i64(3, total_rows);
    w.list(4, 12, groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        w.begin_element();
        w.list(1, 12, columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const Placed& p = placed[g][c];
            w.begin_element();
            w.i64(2, p.offset);
            w.begin(3);
            // In ColumnMetaData the encodings list holds one 0 (PLAIN), the path is the column's
            // name and codec 0 means uncompressed. Both sizes are equal and num_values is the
            // group's row count.
            w.i32(1, columns[c].type);
            w.list(2, 5, 1);
            w.zigzag(0);
            w.list(3, 8, 1);
            w.text(columns[c].name);
            w.i32(4, 0);
            w.i64(5, groups[g].rows);
            w.i64(6, p.size);
            w.i64(7, p.size);
            w.i64(9, p.offset);
            if (p.dictionary >= 0) w.i64(11, p.dictionary);
            w.end();
            w.end();
        }
        // total_byte_size is written as 0, followed by num_rows.
        w.i64(2, 0);
        w.i64(3, groups[g].rows);
        w.end();
    }
    w.end();
    // The footer's length sits as four bytes between the footer and the closing PAR1.
    return file + w.bytes + le32(static_cast<std::uint32_t>(w.bytes.size())) + "PAR1";
}

// A file of REQUIRED string columns holding `rows`, `group_rows` records to a
// row group (the last one shorter), PLAIN pages v1.
inline std::string string_table_file(const std::vector<std::string>& names,
                                     const std::vector<std::vector<std::string>>& rows, std::size_t group_rows) {
    std::vector<TestColumn> columns;
    // 6 is BYTE_ARRAY, repetition 0 is REQUIRED and converted type 0 is UTF8.
    for (const std::string& name : names) columns.push_back({name, 6, 0, 0});
    std::vector<TestRowGroup> groups;
    // Rows are cut into groups of group_rows, so 5 rows at 2 give groups of 2, 2 and 1; every row
    // needs a cell for each name.
    for (std::size_t start = 0; start < rows.size(); start += group_rows) {
        const std::size_t end = std::min(rows.size(), start + group_rows);
        TestRowGroup group{static_cast<std::int64_t>(end - start), {}};
        for (std::size_t c = 0; c < names.size(); ++c) {
            std::string body;
            for (std::size_t r = start; r < end; ++r)
                body += le32(static_cast<std::uint32_t>(rows[r][c].size())) + rows[r][c];
            // Each column of a group becomes one PLAIN page of length-prefixed texts holding all
            // of the group's records.
            group.chunks.push_back({{TestPage{0, 0, static_cast<std::int64_t>(end - start), body}}});
        }
        groups.push_back(std::move(group));
    }
    return parquet_file(columns, groups);
}

}  // namespace tabulome::testing
