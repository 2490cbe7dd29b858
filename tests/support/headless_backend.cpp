#include "tests/support/headless_backend.h"

#include <cstdlib>

namespace {
HeadlessBackend* latest = nullptr;
}

HeadlessBackend::HeadlessBackend(std::vector<int> keys) : keys_(keys.begin(), keys.end()) {
    latest = this;
}

HeadlessBackend::~HeadlessBackend() {
    if (latest == this) latest = nullptr;
}

HeadlessBackend& HeadlessBackend::current() {
    if (!latest) std::abort();
    return *latest;
}

void HeadlessBackend::present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                              int shape) {
    presented = cells;
    presentedCursorColumn = cursorColumn;
    presentedCursorRow = cursorRow;
    presentedCursorShape = shape;
    events.push_back({EventKind::present, 0});
}

KeyInput HeadlessBackend::nextKey() {
    if (keys_.empty()) throw KeyScriptExhausted{};
    const int key = keys_.front();
    keys_.pop_front();
    events.push_back({EventKind::key, key});
    return keyInputOf(key);
}

void HeadlessBackend::bell() {
    events.push_back({EventKind::bell, 0});
}
void HeadlessBackend::tone(int hertz) {
    events.push_back({EventKind::tone, hertz});
}
void HeadlessBackend::silence() {
    events.push_back({EventKind::silence, 0});
}
void HeadlessBackend::pause(int milliseconds) {
    events.push_back({EventKind::pause, milliseconds});
}

void HeadlessBackend::leave(const ScreenImage& cells, ExitView view) {
    presented = cells;
    left = true;
    leftView = view;
    events.push_back({EventKind::leave, static_cast<int>(view)});
}

void HeadlessBackend::addKeys(const std::vector<int>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}
