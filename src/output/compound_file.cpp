/*
 * Lays out and writes a version 3 compound file holding one stream. compound_file_layout places
 * every sector from the stream size alone. write_compound_file then appends, in this order, the
 * header, the caller's stream with its zero padding, the directory, the FAT and any DIFAT sectors.
 * Sectors are numbered from zero after the header, so the order of appends must match the
 * positions in the layout.
 */
#include "output/compound_file.h"

#include <algorithm>
#include <stdexcept>

namespace tabulome {

namespace {

constexpr std::uint32_t kSectorSize = 512;
// Sector numbers take four bytes, so one FAT or DIFAT sector holds 128 of them.
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDifatEntriesPerSector = kEntriesPerSector - 1;  // the last one links to the next sector

constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_u64(std::string& out, std::uint64_t v) {
    put_u32(out, static_cast<std::uint32_t>(v));
    put_u32(out, static_cast<std::uint32_t>(v >> 32));
}

// Fills exactly one 512-byte sector: 76 bytes of fields, then 109 four-byte DIFAT entries.
std::string header(const CompoundFileLayout& layout) {
    std::string h;
    h.reserve(kSectorSize);
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0');  // class id
    put_u16(h, 0x003E);  // minor version
    put_u16(h, 0x0003);  // major version 3: 512-byte sectors
    put_u16(h, 0xFFFE);  // little-endian
    put_u16(h, 9);       // sector size 2^9
    put_u16(h, 6);       // mini sector size 2^6
    h.append(6, '\0');   // reserved
    put_u32(h, 0);       // directory sector count: always 0 in version 3
    put_u32(h, layout.fat_sectors);
    put_u32(h, layout.directory_sector);
    put_u32(h, 0);                                                  // transaction signature
    put_u32(h, static_cast<std::uint32_t>(kMinRegularStreamSize));  // mini stream cutoff
    put_u32(h, kEndOfChain);                                        // no mini FAT
    put_u32(h, 0);
    put_u32(h, layout.difat_sectors ? layout.first_difat_sector : kEndOfChain);
    put_u32(h, layout.difat_sectors);
    // The header lists the first 109 FAT sectors, which lie in one run from first_fat_sector; the
    // slots it does not need are marked free.
    for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        put_u32(h, i < layout.fat_sectors ? layout.first_fat_sector + i : kFreeSector);
    return h;
}

// Each entry is 128 bytes, so four fill the directory sector. The name is UTF-16 in a 64-byte
// field, and its length is given in bytes counting a terminating zero: a 10-character name gives
// 22, an empty one 0.
void put_directory_entry(std::string& out, std::u16string_view name, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start_sector, std::uint64_t size) {
    const std::size_t begin = out.size();
    for (char16_t ch : name) put_u16(out, ch);
    out.append(64 - (out.size() - begin), '\0');
    put_u16(out, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    out.push_back(static_cast<char>(type));
    out.push_back(type == 0 ? 0 : 1);  // black: a tree of one node needs no red ones
    put_u32(out, kNoStream);           // left sibling
    put_u32(out, kNoStream);           // right sibling
    put_u32(out, child);
    out.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification times
    put_u32(out, start_sector);
    put_u64(out, size);
}

std::string directory(std::u16string_view stream_name, const CompoundFileLayout& layout) {
    constexpr std::uint8_t kStream = 2;
    constexpr std::uint8_t kRootStorage = 5;
    std::string d;
    d.reserve(kSectorSize);
    // The root's child is entry 1, the stream; with no mini stream the root starts at end-of-chain
    // and has size 0.
    put_directory_entry(d, u"Root Entry", kRootStorage, 1, kEndOfChain, 0);
    // The stream starts at sector 0 and records its padded size.
    put_directory_entry(d, stream_name, kStream, kNoStream, 0, layout.stream_size);
    while (d.size() < kSectorSize) put_directory_entry(d, u"", 0, kNoStream, 0, 0);
    return d;
}

std::uint32_t sectors_for(std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
}

}  // namespace

CompoundFileLayout compound_file_layout(std::uint64_t stream_size) {
    if (stream_size > kMaxCompoundStreamSize)
        throw std::length_error("a compound file stream holds at most " + std::to_string(kMaxCompoundStreamSize) +
                                " bytes");
    CompoundFileLayout layout;
    // Padding to 4096 keeps the stream at the mini stream cutoff written in the header, so no mini
    // stream is needed.
    layout.stream_size = std::max(stream_size, kMinRegularStreamSize);
    layout.stream_sectors = sectors_for(layout.stream_size);
    layout.directory_sector = layout.stream_sectors;
    layout.first_fat_sector = layout.directory_sector + 1;
    // The FAT maps every sector, its own and the DIFAT's included.
    const std::uint32_t data_sectors = layout.stream_sectors + 1;
    // Tries FAT sizes from one up until the FAT's entries cover the data sectors plus the FAT and
    // DIFAT sectors themselves; beyond 109 FAT sectors, each further 127 needs one DIFAT sector.
    // For a 1000-byte stream, padding gives 8 stream sectors, and with the directory that makes 9;
    // one FAT sector covers 9 + 1.
    for (std::uint32_t fat = 1;; ++fat) {
        const std::uint32_t difat =
            fat <= kHeaderDifatEntries
                ? 0
                : (fat - kHeaderDifatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector;
        if (static_cast<std::uint64_t>(fat) * kEntriesPerSector >= data_sectors + fat + difat) {
            layout.fat_sectors = fat;
            layout.difat_sectors = difat;
            break;
        }
    }
    layout.first_difat_sector = layout.first_fat_sector + layout.fat_sectors;
    // The leading 1 is the header; the 1000-byte example comes to 512 × 11 = 5632 bytes.
    layout.file_size =
        static_cast<std::uint64_t>(kSectorSize) * (1 + data_sectors + layout.fat_sectors + layout.difat_sectors);
    return layout;
}

void write_compound_file(FdWriter& out, std::u16string_view stream_name, std::uint64_t stream_size,
                         const std::function<void(CountingWriter&)>& write_stream) {
    // 31 characters plus the terminating zero fill the 64-byte name field.
    if (stream_name.size() > 31) throw std::invalid_argument("a compound file stream name has at most 31 characters");
    const CompoundFileLayout layout = compound_file_layout(stream_size);
    out.append(header(layout));

    CountingWriter stream(out);
    write_stream(stream);
    if (stream.count() != stream_size)
        throw std::logic_error("the stream came out " + std::to_string(stream.count()) + " bytes long instead of " +
                               std::to_string(stream_size));
    const std::string zeros(kSectorSize, '\0');
    // Adds zeros up to the end of the last stream sector, at most 512 at a time: 1000 bytes leave
    // 3096, written as six blocks of 512 and one of 24.
    for (std::uint64_t left = static_cast<std::uint64_t>(layout.stream_sectors) * kSectorSize - stream_size;
         left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, kSectorSize);
        out.append(std::string_view(zeros.data(), n));
        left -= n;
    }

    out.append(directory(stream_name, layout));

    std::string sector;
    sector.reserve(kSectorSize);
    const std::uint32_t last_fat = layout.first_fat_sector + layout.fat_sectors;
    const std::uint32_t last_difat = layout.first_difat_sector + layout.difat_sectors;
    for (std::uint32_t s = 0; s < layout.fat_sectors * kEntriesPerSector; ++s) {
        std::uint32_t entry = kFreeSector;
        // Each stream sector links to the next, and the last one ends the chain, as does the lone
        // directory sector. With 8 stream sectors, entries 0 to 6 hold 1 to 7, and entries 7 and 8
        // end chains.
        if (s + 1 < layout.stream_sectors) entry = s + 1;
        else if (s + 1 == layout.stream_sectors || s == layout.directory_sector) entry = kEndOfChain;
        else if (s >= layout.first_fat_sector && s < last_fat) entry = kFatSector;
        else if (s >= layout.first_difat_sector && s < last_difat) entry = kDifatSector;
        put_u32(sector, entry);
        // The entry count is a whole number of sectors, so `sector` is left empty for the DIFAT
        // loop.
        if (sector.size() == kSectorSize) {
            out.append(sector);
            sector.clear();
        }
    }

    // The FAT sectors beyond the header's 109, 127 to a DIFAT sector, each
    // DIFAT sector ending in the location of the next.
    std::uint32_t fat_index = kHeaderDifatEntries;
    for (std::uint32_t d = 0; d < layout.difat_sectors; ++d) {
        for (std::uint32_t i = 0; i < kDifatEntriesPerSector; ++i, ++fat_index)
            put_u32(sector, fat_index < layout.fat_sectors ? layout.first_fat_sector + fat_index : kFreeSector);
        // The next DIFAT sector follows directly. For example, 200 FAT sectors need one DIFAT
        // sector, which holds FAT indices 109 to 199 and free entries after them.
        put_u32(sector, d + 1 < layout.difat_sectors ? layout.first_difat_sector + d + 1 : kEndOfChain);
        out.append(sector);
        sector.clear();
    }
}

}  // namespace tabulome
