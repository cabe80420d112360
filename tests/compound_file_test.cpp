#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <string>

#include "output/compound_file.h"
#include "test_support.h"

namespace tabulome {
namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFat = 0xFFFFFFFD;
constexpr std::uint32_t kDifat = 0xFFFFFFFC;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + k));
    return v;
}

std::size_t sector_offset(std::uint32_t sector) { return 512 * (static_cast<std::size_t>(sector) + 1); }

// A file with one stream of `size` bytes, each byte its offset mod 251.
std::string written(std::uint64_t size, const testing::TempFolder& folder) {
    const std::string path = (folder.path() / "c.bin").string();
    {
        AtomicFile file(path);
        write_compound_file(file.writer(), u"Workbook", size, [&](CountingWriter& out) {
            std::string data(size, '\0');
            for (std::uint64_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 251);
            out.append(data);
        });
        file.commit();
    }
    return testing::read_bytes(path);
}

TEST(CompoundFile, LayoutCountsTheSectorsEachPartNeeds) {
    // Worked by hand: the FAT maps every sector, its own included, 128 to a FAT sector.
    const struct {
        std::uint64_t stream;
        std::uint64_t padded;
        std::uint32_t stream_sectors, fat, difat;
        std::uint64_t file_size;
    } cases[] = {
        {100, 4096, 8, 1, 0, 512 * 11},                                   // padded: no mini stream
        {126 * 512, 126 * 512, 126, 1, 0, 512 * 129},                     // 126 + directory + 1 FAT = 128
        {126 * 512 + 1, 126 * 512 + 1, 127, 2, 0, 512 * 131},             // one sector more needs a second FAT sector
        {13900ull * 512, 13900ull * 512, 13900, 110, 1, 512ull * 14013},  // 110 FAT sectors: one DIFAT sector
    };
    for (const auto& c : cases) {
        const CompoundFileLayout l = compound_file_layout(c.stream);
        EXPECT_EQ(l.stream_size, c.padded) << c.stream;
        EXPECT_EQ(l.stream_sectors, c.stream_sectors) << c.stream;
        EXPECT_EQ(l.directory_sector, c.stream_sectors) << c.stream;
        EXPECT_EQ(l.first_fat_sector, c.stream_sectors + 1) << c.stream;
        EXPECT_EQ(l.fat_sectors, c.fat) << c.stream;
        EXPECT_EQ(l.difat_sectors, c.difat) << c.stream;
        EXPECT_EQ(l.file_size, c.file_size) << c.stream;
    }
    EXPECT_THROW(compound_file_layout(kMaxCompoundStreamSize + 1), std::length_error);
}

TEST(CompoundFile, HeaderFatAndDirectoryDescribeTheStream) {
    testing::TempFolder folder;
    const std::string f = written(5000, folder);  // 10 stream sectors, directory in 10, FAT in 11
    ASSERT_EQ(f.size(), 512u * 13);
    EXPECT_EQ(f.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(u32_at(f, 0x18), 0x0003003Eu);  // version 3.62
    EXPECT_EQ(u32_at(f, 0x1C), 0x0009FFFEu);  // little-endian, 512-byte sectors
    EXPECT_EQ(u32_at(f, 0x2C), 1u);           // FAT sectors
    EXPECT_EQ(u32_at(f, 0x30), 10u);          // directory
    EXPECT_EQ(u32_at(f, 0x38), 4096u);        // mini stream cutoff
    EXPECT_EQ(u32_at(f, 0x3C), kEnd);         // no mini FAT
    EXPECT_EQ(u32_at(f, 0x44), kEnd);         // no DIFAT sectors
    EXPECT_EQ(u32_at(f, 0x4C), 11u);          // the FAT sector
    EXPECT_EQ(u32_at(f, 0x50), kFree);

    const std::size_t fat = sector_offset(11);
    for (std::uint32_t s = 0; s < 9; ++s) EXPECT_EQ(u32_at(f, fat + 4 * s), s + 1) << s;
    EXPECT_EQ(u32_at(f, fat + 4 * 9), kEnd);
    EXPECT_EQ(u32_at(f, fat + 4 * 10), kEnd);
    EXPECT_EQ(u32_at(f, fat + 4 * 11), kFat);
    EXPECT_EQ(u32_at(f, fat + 4 * 12), kFree);
    EXPECT_EQ(u32_at(f, fat + 4 * 127), kFree);

    const std::size_t dir = sector_offset(10);
    EXPECT_EQ(f.substr(dir, 22), std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0", 22));
    EXPECT_EQ(f[dir + 0x42], 5);           // root storage
    EXPECT_EQ(u32_at(f, dir + 0x4C), 1u);  // its child: the stream
    const std::size_t stream = dir + 128;
    EXPECT_EQ(f.substr(stream, 18), std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
    EXPECT_EQ(f[stream + 0x40], 18);             // name length in bytes, terminator included
    EXPECT_EQ(f[stream + 0x42], 2);              // stream
    EXPECT_EQ(u32_at(f, stream + 0x44), kFree);  // no siblings
    EXPECT_EQ(u32_at(f, stream + 0x48), kFree);
    EXPECT_EQ(u32_at(f, stream + 0x74), 0u);  // first sector
    EXPECT_EQ(u32_at(f, stream + 0x78), 5000u);
    EXPECT_EQ(f[stream + 128 + 0x42], 0);  // unused entries
    EXPECT_EQ(f[512 + 4999], static_cast<char>(4999 % 251));
    EXPECT_EQ(f[512 + 5000], 0);  // padding to the sector's end
}

TEST(CompoundFile, AFatBeyond109SectorsIsListedInDifatSectors) {
    testing::TempFolder folder;
    const std::string f = written(13900ull * 512, folder);
    ASSERT_EQ(f.size(), 512ull * 14013);
    EXPECT_EQ(u32_at(f, 0x2C), 110u);
    EXPECT_EQ(u32_at(f, 0x44), 14011u);  // first DIFAT sector: after the stream, directory and FAT
    EXPECT_EQ(u32_at(f, 0x48), 1u);
    EXPECT_EQ(u32_at(f, 0x4C), 13901u);            // FAT sector 0
    EXPECT_EQ(u32_at(f, 0x4C + 4 * 108), 14009u);  // FAT sector 108, the header's last
    const std::size_t difat = sector_offset(14011);
    EXPECT_EQ(u32_at(f, difat), 14010u);  // FAT sector 109
    EXPECT_EQ(u32_at(f, difat + 4), kFree);
    EXPECT_EQ(u32_at(f, difat + 4 * 127), kEnd);  // no further DIFAT sector
    // Sectors 14010 and 14011 are entries 58 and 59 of the last FAT sector.
    EXPECT_EQ(u32_at(f, sector_offset(14010) + 4 * 58), kFat);
    EXPECT_EQ(u32_at(f, sector_offset(14010) + 4 * 59), kDifat);
    EXPECT_EQ(u32_at(f, sector_offset(14010) + 4 * 60), kFree);
    EXPECT_EQ(u32_at(f, sector_offset(13901) + 4 * 13899), kEnd);  // the stream's last sector
}

TEST(CompoundFile, AStreamWriterThatMissesItsSizeIsAnError) {
    testing::TempFolder folder;
    AtomicFile file((folder.path() / "c.bin").string());
    EXPECT_THROW(write_compound_file(file.writer(), u"Workbook", 10, [](CountingWriter& out) { out.append("short"); }),
                 std::logic_error);
}

}  // namespace
}  // namespace tabulome
