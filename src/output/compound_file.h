#pragma once
// A compound file (version 3, 512-byte sectors), the container of .xls
// workbooks, holding a single stream below its root storage.
//
// Layout: the header, the stream's sectors in one run, one directory sector,
// the FAT, and DIFAT sectors once the FAT needs more than the 109 sectors the
// header lists. A stream shorter than 4096 bytes is padded with zeros to 4096
// so that it lives in regular sectors and no mini stream is needed; readers
// stop at the stream's own end marker and ignore the padding.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/atomic_file.h"

namespace tabulome {

// Counts what is appended, so that a writer that must produce an exact size
// can be held to it.
class CountingWriter {
public:
    explicit CountingWriter(FdWriter& out) : out_(out) {}
    void append(std::string_view bytes) {
        out_.append(bytes);
        count_ += bytes.size();
    }
    std::uint64_t count() const { return count_; }

private:
    FdWriter& out_;
    std::uint64_t count_ = 0;
};

// Readers of version 3 files take the stream size as 32 bits and some as
// signed; streams stay below 2 GiB.
inline constexpr std::uint64_t kMaxCompoundStreamSize = 0x7FFFFE00;
inline constexpr std::uint64_t kMinRegularStreamSize = 4096;

struct CompoundFileLayout {
    std::uint64_t stream_size = 0;  // after padding to kMinRegularStreamSize
    std::uint32_t stream_sectors = 0;
    std::uint32_t directory_sector = 0;
    std::uint32_t first_fat_sector = 0;
    std::uint32_t fat_sectors = 0;
    std::uint32_t first_difat_sector = 0;  // meaningful when difat_sectors > 0
    std::uint32_t difat_sectors = 0;
    std::uint64_t file_size = 0;
};

// Throws std::length_error for a stream above kMaxCompoundStreamSize.
CompoundFileLayout compound_file_layout(std::uint64_t stream_size);

// Writes the whole file. `write_stream` must append exactly `stream_size`
// bytes (std::logic_error otherwise); the padding is added here. The stream
// name is at most 31 UTF-16 characters.
void write_compound_file(FdWriter& out, std::u16string_view stream_name, std::uint64_t stream_size,
                         const std::function<void(CountingWriter&)>& write_stream);

}  // namespace tabulome
