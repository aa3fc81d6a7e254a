/*
 * Keeps one process-wide, mutex-guarded table of shared cursor handles; lookups hand out a copy of
 * the handle, so a cursor in use survives its slot being replaced.
 */
#include "platform/graphics/Cursors.h"

#include <array>
#include <mutex>

namespace pemtrix {

namespace {
struct CursorTable {
    HCURSOR defaultCursor = std::make_shared<const QCursor>(Qt::ArrowCursor);
    std::array<HCURSOR, kCursorSlots> entries{};
    std::mutex lock;
};
CursorTable& Table() {
    static CursorTable t;
    return t;
}
} // namespace

HCURSOR ScreenCursor(int index) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    // Indexes -1, 0 and 256 and a null slot all end at the default handle.
    if (index <= 0 || index >= kCursorSlots || !t.entries[size_t(index)]) return t.defaultCursor;
    return t.entries[size_t(index)];
}

void SetScreenCursor(int index, HCURSOR cursor) {
    if (index <= 0 || index >= kCursorSlots) return;
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    t.entries[size_t(index)] = std::move(cursor);
}

} // namespace pemtrix
