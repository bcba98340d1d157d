// Memory with an inaccessible page on each side, so that any access just outside it faults.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace guarded_pages_os {

#ifdef _WIN32
inline size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
inline unsigned char* map_readable_writable(size_t bytes) {
    return static_cast<unsigned char*>(
        VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}
inline bool make_inaccessible(unsigned char* start, size_t bytes) {
    DWORD old_protection = 0;
    return VirtualProtect(start, bytes, PAGE_NOACCESS, &old_protection) != 0;
}
inline bool make_read_only(unsigned char* start, size_t bytes) {
    DWORD old_protection = 0;
    return VirtualProtect(start, bytes, PAGE_READONLY, &old_protection) != 0;
}
inline bool make_read_write(unsigned char* start, size_t bytes) {
    DWORD old_protection = 0;
    return VirtualProtect(start, bytes, PAGE_READWRITE, &old_protection) != 0;
}
inline void unmap(unsigned char* start, size_t) {
    VirtualFree(start, 0, MEM_RELEASE);
}
#else
inline size_t page_size() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
inline unsigned char* map_readable_writable(size_t bytes) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
}
inline bool make_inaccessible(unsigned char* start, size_t bytes) {
    return mprotect(start, bytes, PROT_NONE) == 0;
}
inline bool make_read_only(unsigned char* start, size_t bytes) {
    return mprotect(start, bytes, PROT_READ) == 0;
}
inline bool make_read_write(unsigned char* start, size_t bytes) {
    return mprotect(start, bytes, PROT_READ | PROT_WRITE) == 0;
}
inline void unmap(unsigned char* start, size_t bytes) {
    munmap(start, bytes);
}
#endif

}  // namespace guarded_pages_os

// At least `bytes` of readable and writable memory, a whole number of pages, between two pages that
// can be neither read nor written: begin() is page-aligned and end() is where the upper
// inaccessible page starts. valid() is false when the operating system refused any step.
class GuardedPages {
public:
    explicit GuardedPages(size_t bytes)
        : page_(guarded_pages_os::page_size()),
          usable_((bytes + page_ - 1) / page_ * page_),
          total_(usable_ + 2 * page_),
          base_(guarded_pages_os::map_readable_writable(total_)) {
        ok_ = base_ != nullptr && guarded_pages_os::make_inaccessible(base_, page_) &&
              guarded_pages_os::make_inaccessible(base_ + page_ + usable_, page_);
    }
    ~GuardedPages() {
        if (base_ != nullptr) {
            guarded_pages_os::unmap(base_, total_);
        }
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    bool valid() const { return ok_; }
    unsigned char* begin() const { return base_ + page_; }
    unsigned char* end() const { return base_ + page_ + usable_; }

private:
    size_t page_;
    size_t usable_;
    size_t total_;
    unsigned char* base_;
    bool ok_ = false;
};
