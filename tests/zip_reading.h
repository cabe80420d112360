/*
 * Checks an archive from the end backwards: the 22-byte end record gives the count and place of
 * the central directory. Each central header gives an entry's method, CRC, sizes and local header
 * offset. The entry's data follows its local header and is followed by a 16-byte data descriptor.
 * read_le performs every fixed-width field read with a bounds check, and inflate_raw turns each
 * entry's packed bytes into content. Any mismatch throws at once, so a returned map means every
 * entry passed.
 */
#pragma once
// A strict reader of the zip archives we write, for tests: every entry from
// the central directory, its local header checked against it, its deflate
// stream inflated by zlib (which must end exactly where the entry does) and
// its CRC and size compared with what the directory says.

#include <zlib.h>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tabulome::testing {

// Little-endian: the byte at the highest index is shifted in first, so bytes 50 4b 05 06 at `at`
// with width 4 give 0x06054b50.
inline std::uint32_t read_le(std::string_view bytes, std::size_t at, int width) {
    if (at + static_cast<std::size_t>(width) > bytes.size()) throw std::runtime_error("zip: read past the end");
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A single inflate call with Z_FINISH: content longer than expected_size either leaves the status
// short of Z_STREAM_END or fills the spare byte, which read_zip's size check then rejects.
inline std::string inflate_raw(std::string_view packed, std::size_t expected_size) {
    std::string out(expected_size + 1, '\0');  // one byte more: room to notice too much
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("zip: inflateInit2");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Taken before inflateEnd; input left over after the stream's end means trailing bytes inside
    // the entry's packed range.
    const bool used_all = stream.avail_in == 0;
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("zip: the deflate stream does not end: " + std::to_string(status));
    if (!used_all) throw std::runtime_error("zip: bytes after the end of the deflate stream");
    out.resize(produced);
    return out;
}

// Entry name to content; throws std::runtime_error saying what is wrong.
inline std::map<std::string, std::string> read_zip(std::string_view zip) {
    // The end record must fill exactly the last 22 bytes, so an archive carrying a trailing
    // comment is rejected.
    if (zip.size() < 22 || read_le(zip, zip.size() - 22, 4) != 0x06054b50)
        throw std::runtime_error("zip: no end of central directory record at the end");
    const std::size_t end = zip.size() - 22;
    const std::uint32_t count = read_le(zip, end + 10, 2);
    const std::uint32_t directory_size = read_le(zip, end + 12, 4);
    std::size_t at = read_le(zip, end + 16, 4);
    // The directory must run right up to the end record, with no gap or overlap.
    if (at + directory_size != end) throw std::runtime_error("zip: central directory misplaced");
    std::map<std::string, std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (read_le(zip, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad central header");
        const std::uint32_t method = read_le(zip, at + 10, 2);
        const std::uint32_t crc = read_le(zip, at + 16, 4);
        const std::uint32_t packed = read_le(zip, at + 20, 4);
        const std::uint32_t size = read_le(zip, at + 24, 4);
        const std::uint32_t name_length = read_le(zip, at + 28, 2);
        const std::uint32_t extra_length = read_le(zip, at + 30, 2);
        const std::uint32_t comment_length = read_le(zip, at + 32, 2);
        const std::uint32_t local = read_le(zip, at + 42, 4);
        const std::string name(zip.substr(at + 46, name_length));
        // Stepping past this header before the checks leaves `at` on the next central header.
        at += 46 + name_length + extra_length + comment_length;

        if (method != 8) throw std::runtime_error(name + ": not deflated");
        if (read_le(zip, local, 4) != 0x04034b50) throw std::runtime_error(name + ": bad local header");
        if (zip.substr(local + 30, read_le(zip, local + 26, 2)) != name)
            throw std::runtime_error(name + ": local header names another entry");
        // The local name and extra lengths are read from the local header itself, as its extra
        // field need not match the central one.
        const std::size_t data = local + 30 + read_le(zip, local + 26, 2) + read_le(zip, local + 28, 2);
        // The 16 reserved bytes hold the data descriptor checked below.
        if (data + packed + 16 > zip.size()) throw std::runtime_error(name + ": data past the end");
        const std::string content = inflate_raw(zip.substr(data, packed), size);
        if (content.size() != size) throw std::runtime_error(name + ": size differs from the directory");
        const auto actual_crc = crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
        if (actual_crc != crc) throw std::runtime_error(name + ": CRC differs from the directory");
        const std::size_t descriptor = data + packed;
        if (read_le(zip, descriptor, 4) != 0x08074b50 || read_le(zip, descriptor + 4, 4) != crc ||
            read_le(zip, descriptor + 8, 4) != packed || read_le(zip, descriptor + 12, 4) != size)
            throw std::runtime_error(name + ": data descriptor differs from the directory");
        // A repeated name replaces the earlier entry's content.
        entries[name] = content;
    }
    return entries;
}

}  // namespace tabulome::testing
