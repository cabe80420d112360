#pragma once
// Unpacking a Parquet page's bytes by its column's codec: SNAPPY (libsnappy),
// GZIP (zlib), ZSTD (libzstd) and LZ4_RAW (liblz4). The unpacked size comes
// from the page header and is checked: a page that unpacks to any other size
// is damaged.

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulome::parquet {

// Whether the codec is one this reader unpacks (UNCOMPRESSED included).
bool codec_supported(int codec);
// "SNAPPY", "BROTLI", ...: for messages.
std::string codec_name(int codec);

// Unpacks `packed` into exactly `size` bytes at `into`. Throws ParquetDamage.
void unpack_page(int codec, std::string_view packed, char* into, std::size_t size);

}  // namespace tabulome::parquet
