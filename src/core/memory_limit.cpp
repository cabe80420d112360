#include "core/memory_limit.h"

#include <malloc.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace tabulome {

namespace {

std::uint64_t read_limit_file(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text)) return UINT64_MAX;  // "max", or no such controller
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : UINT64_MAX;
}

// The limit of this process's own memory cgroup, v2 or v1.
std::uint64_t cgroup_limit() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::uint64_t limit = UINT64_MAX;
    while (std::getline(in, line)) {
        // "0::/path" for v2, "N:memory:/path" for the v1 memory controller.
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            limit = std::min(limit, read_limit_file("/sys/fs/cgroup" + path + "/memory.max"));
            limit = std::min(limit, read_limit_file("/sys/fs/cgroup/memory.max"));
        } else if (controllers.find("memory") != std::string_view::npos) {
            limit = std::min(limit, read_limit_file("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes"));
        }
    }
    return limit;
}

std::uint64_t resource_limit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return limit.rlim_cur;
}

}  // namespace

std::uint64_t process_memory_limit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    std::uint64_t limit = pages > 0 && page_size > 0
                              ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                              : UINT64_MAX;
    limit = std::min(limit, cgroup_limit());
    limit = std::min(limit, resource_limit(RLIMIT_AS));
    limit = std::min(limit, resource_limit(RLIMIT_DATA));
    return limit;
}

std::string byte_count_text(std::uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu bytes (%.1f GB)", static_cast<unsigned long long>(bytes),
                  static_cast<double>(bytes) / 1e9);
    return text;
}

std::string out_of_memory_message(std::string_view step) {
    return "out of memory while " + std::string(step) + "; this process may use " +
           byte_count_text(process_memory_limit());
}

void share_one_heap() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void give_back_pages(const void* begin, const void* end) {
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(kPage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void give_back_free_heap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tabulome
