#include "output/zip_writer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tabulome {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;          // 2.0: deflate
constexpr std::uint16_t kSizesFollow = 1 << 3;  // CRC and sizes in the data descriptor
constexpr std::uint16_t kDeflate = 8;
// 1980-01-01 00:00, the earliest time the format holds: the same matrix
// gives the same file, whenever it is written.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// Speed matters more than the last few per cent of size: sheets of large
// studies are hundreds of MB of XML. Intel's ISA-L at its level 1 deflates
// such XML about three times as fast as zlib at level 1, and smaller.
constexpr int kLevel = 1;
// At most this many threads deflate, however many cores there are: the
// calling thread, which also makes the content, cannot feed more.
constexpr unsigned kMostThreads = 4;

// The most a piece of `size` bytes can take deflated: ISA-L falls back to
// stored blocks (5 bytes of header per 65,535 bytes) and adds at most one
// block header and a byte-aligning flush.
constexpr std::size_t packed_bound(std::size_t size) { return size + size / 8192 + ISAL_DEF_MAX_HDR_SIZE + 64; }

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

// Deflates the pieces of an entry on worker threads and on the calling
// thread, and hands them to `sink` in order, on the calling thread alone.
// A ring of a few pieces bounds the memory: when all are in flight, the
// caller deflates the oldest itself if no worker has begun it, or waits.
class ZipWriter::PieceDeflater {
public:
    // The deflated bytes of a piece, its CRC and its size unpacked.
    using Sink = std::function<void(std::string_view packed, std::uint32_t crc, std::size_t size)>;

    PieceDeflater(unsigned threads, std::string label, Sink sink)
        : threads_(threads),
          label_(std::move(label)),
          sink_(std::move(sink)),
          ring_(threads == 1 ? 1 : 2 * threads),
          level_buffer_(ISAL_DEF_LVL1_DEFAULT) {}

    ~PieceDeflater() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    void add(std::string_view bytes) {
        while (!bytes.empty()) {
            Piece& piece = ring_[filling_];
            if (piece.input.capacity() < kPieceSize) piece.input.reserve(kPieceSize);
            const std::size_t n = std::min(bytes.size(), kPieceSize - piece.input.size());
            piece.input.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (piece.input.size() == kPieceSize) submit(false);
        }
    }

    // Deflates what is left as the entry's last piece and hands out every piece.
    void finish_entry() {
        submit(true);
        while (in_flight_ > 0) retire_oldest();
    }

private:
    enum class State { Filling, Queued, Running, Done };

    struct Piece {
        std::string input;
        std::unique_ptr<unsigned char[]> output;
        std::size_t packed = 0;
        std::uint32_t crc = 0;
        bool last = false;
        State state = State::Filling;
        std::exception_ptr error;
    };

    void deflate_piece(Piece& piece, std::vector<unsigned char>& level_buffer) const {
        try {
            if (!piece.output) piece.output = std::make_unique<unsigned char[]>(packed_bound(kPieceSize));
            isal_zstream stream;
            isal_deflate_stateless_init(&stream);
            stream.level = kLevel;
            stream.level_buf = level_buffer.data();
            stream.level_buf_size = static_cast<std::uint32_t>(level_buffer.size());
            stream.next_in = reinterpret_cast<std::uint8_t*>(piece.input.data());
            stream.avail_in = static_cast<std::uint32_t>(piece.input.size());
            stream.next_out = piece.output.get();
            stream.avail_out = static_cast<std::uint32_t>(packed_bound(kPieceSize));
            // A piece before the last ends on a byte boundary with no final
            // block, so that the next one's blocks follow on directly.
            stream.end_of_stream = piece.last ? 1 : 0;
            stream.flush = piece.last ? NO_FLUSH : FULL_FLUSH;
            if (isal_deflate_stateless(&stream) != COMP_OK)
                throw FileError(label_, "the compressor failed on a piece of the workbook");
            piece.packed = stream.total_out;
            piece.crc =
                crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(piece.input.data()), piece.input.size());
        } catch (...) {
            piece.error = std::current_exception();
        }
    }

    void submit(bool last) {
        Piece& piece = ring_[filling_];
        piece.last = last;
        if (!last && workers_.empty() && threads_ > 1) start_workers();
        {
            std::lock_guard lock(mutex_);
            piece.state = State::Queued;
            queue_.push_back(filling_);
        }
        work_ready_.notify_one();
        filling_ = (filling_ + 1) % ring_.size();
        ++in_flight_;
        retire_done();
        if (in_flight_ == ring_.size()) retire_oldest();
    }

    void start_workers() {
        try {
            for (unsigned i = 1; i < threads_; ++i) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the calling thread deflates what the others cannot.
        }
        threads_ = static_cast<unsigned>(workers_.size()) + 1;
    }

    void work() {
        std::vector<unsigned char> level_buffer(ISAL_DEF_LVL1_DEFAULT);
        std::unique_lock lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            Piece& piece = ring_[queue_.front()];
            queue_.pop_front();
            piece.state = State::Running;
            lock.unlock();
            deflate_piece(piece, level_buffer);
            lock.lock();
            piece.state = State::Done;
            piece_done_.notify_all();
        }
    }

    // Hands out the oldest pieces as long as they are deflated, without waiting.
    void retire_done() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (in_flight_ == 0 || ring_[oldest_].state != State::Done) return;
            }
            hand_out_oldest();
        }
    }

    // Hands out the oldest piece, deflating it here when no worker has begun it.
    void retire_oldest() {
        Piece& piece = ring_[oldest_];
        std::unique_lock lock(mutex_);
        if (piece.state == State::Queued) {
            // Pieces are queued in order and the older ones are all handed out: it is first.
            queue_.pop_front();
            piece.state = State::Running;
            lock.unlock();
            deflate_piece(piece, level_buffer_);
            lock.lock();
            piece.state = State::Done;
        } else {
            piece_done_.wait(lock, [&piece] { return piece.state == State::Done; });
        }
        lock.unlock();
        hand_out_oldest();
    }

    void hand_out_oldest() {
        Piece& piece = ring_[oldest_];
        if (piece.error) std::rethrow_exception(piece.error);
        sink_(std::string_view(reinterpret_cast<const char*>(piece.output.get()), piece.packed), piece.crc,
              piece.input.size());
        piece.input.clear();
        piece.state = State::Filling;
        oldest_ = (oldest_ + 1) % ring_.size();
        --in_flight_;
    }

    unsigned threads_;
    const std::string label_;
    const Sink sink_;
    std::vector<Piece> ring_;
    std::vector<unsigned char> level_buffer_;  // the calling thread's
    // Only the calling thread touches these.
    std::size_t filling_ = 0, oldest_ = 0, in_flight_ = 0;
    // Under the mutex: the queue, the pieces' states, stopping.
    std::mutex mutex_;
    std::condition_variable work_ready_, piece_done_;
    std::deque<std::size_t> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

namespace {

unsigned deflating_threads(unsigned asked) {
    if (asked == 0) asked = std::max(1u, std::thread::hardware_concurrency());
    return std::min(asked, kMostThreads);
}

}  // namespace

ZipWriter::ZipWriter(FdWriter& out, std::string label, unsigned threads) : out_(out), label_(std::move(label)) {
    deflater_ = std::make_unique<PieceDeflater>(
        deflating_threads(threads), label_, [this](std::string_view packed, std::uint32_t crc, std::size_t size) {
            Entry& entry = entries_.back();
            emit(packed);
            entry.packed += packed.size();
            entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, crc, static_cast<z_off_t>(size)));
            entry.size += size;
        });
}

// Here, where the deflater is a complete type.
ZipWriter::~ZipWriter() = default;

void ZipWriter::emit(std::string_view bytes) {
    out_.append(bytes);
    offset_ += bytes.size();
}

void ZipWriter::check_fits(std::uint64_t value) const {
    // Without the zip64 extensions every size and offset is 32 bits.
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw FileError(label_, "the workbook would be larger than 4 GiB, more than its zip format holds");
}

void ZipWriter::begin_entry(std::string_view name) {
    if (in_entry_) throw std::logic_error("a zip entry is still open");
    Entry entry;
    entry.name = std::string(name);
    entry.header_offset = offset_;
    check_fits(offset_);
    std::string header;
    put32(header, kLocalHeader);
    put16(header, kVersion);
    put16(header, kSizesFollow);
    put16(header, kDeflate);
    put16(header, kDosTime);
    put16(header, kDosDate);
    put32(header, 0);  // CRC and sizes: in the data descriptor
    put32(header, 0);
    put32(header, 0);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0);
    header.append(name);
    emit(header);
    entries_.push_back(std::move(entry));
    in_entry_ = true;
}

void ZipWriter::write(std::string_view bytes) {
    if (!in_entry_) throw std::logic_error("no zip entry is open");
    deflater_->add(bytes);
}

void ZipWriter::end_entry() {
    if (!in_entry_) throw std::logic_error("no zip entry is open");
    deflater_->finish_entry();
    in_entry_ = false;
    const Entry& entry = entries_.back();
    check_fits(entry.size);
    check_fits(entry.packed);
    std::string descriptor;
    put32(descriptor, kDataDescriptor);
    put32(descriptor, entry.crc);
    put32(descriptor, static_cast<std::uint32_t>(entry.packed));
    put32(descriptor, static_cast<std::uint32_t>(entry.size));
    emit(descriptor);
}

void ZipWriter::finish() {
    if (in_entry_) throw std::logic_error("a zip entry is still open");
    const std::uint64_t directory_offset = offset_;
    std::string directory;
    for (const Entry& entry : entries_) {
        put32(directory, kCentralHeader);
        put16(directory, kVersion);  // made by: MS-DOS, 2.0
        put16(directory, kVersion);
        put16(directory, kSizesFollow);
        put16(directory, kDeflate);
        put16(directory, kDosTime);
        put16(directory, kDosDate);
        put32(directory, entry.crc);
        put32(directory, static_cast<std::uint32_t>(entry.packed));
        put32(directory, static_cast<std::uint32_t>(entry.size));
        put16(directory, static_cast<std::uint16_t>(entry.name.size()));
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, static_cast<std::uint32_t>(entry.header_offset));
        directory.append(entry.name);
    }
    emit(directory);
    check_fits(offset_);
    std::string end;
    put32(end, kEndOfDirectory);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    put32(end, static_cast<std::uint32_t>(directory_offset));
    put16(end, 0);
    emit(end);
    out_.flush();
}

}  // namespace tabulome
