#pragma once
// A zip archive written front to back through an FdWriter, so that every byte
// goes through checked writes and the archive can go to a pipe as well as to
// a file. Entries are deflated as they come; their CRC and sizes follow each
// entry in a data descriptor and stand again in the central directory.
//
// An entry is deflated in pieces of a fixed size, each on its own (ending on
// a byte boundary, so that the pieces join into one deflate stream), by as
// many threads as there are cores; the pieces are written in order by the
// calling thread alone. The pieces do not depend on the number of threads,
// so the same content gives the same archive however many cores deflate it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/atomic_file.h"

namespace tabulome {

class ZipWriter {
public:
    // `label` names the archive in errors (its path). `threads`: how many
    // threads may deflate, the calling one included; 0 means one per core.
    ZipWriter(FdWriter& out, std::string label, unsigned threads = 0);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void begin_entry(std::string_view name);
    void write(std::string_view bytes);
    void end_entry();
    // Writes the central directory; nothing may follow.
    void finish();

    // Bytes of an entry deflated as one piece.
    static constexpr std::size_t kPieceSize = 1 << 20;

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t packed = 0, size = 0, header_offset = 0;
    };
    class PieceDeflater;

    void emit(std::string_view bytes);
    void check_fits(std::uint64_t value) const;

    FdWriter& out_;
    std::string label_;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
    bool in_entry_ = false;
    std::unique_ptr<PieceDeflater> deflater_;
};

}  // namespace tabulome
