// A backend without a terminal: keys come from a script, and every present,
// tone, pause and bell is recorded for the tests to read.
#pragma once

#include <deque>
#include <vector>

#include "console/console.h"
#include "tests/support/key_script.h"

// Thrown when the program asks for a key after the script has run out.
struct KeyScriptExhausted {};

class HeadlessBackend : public Backend {
  public:
    enum class EventKind { present, key, bell, tone, silence, pause, leave };
    struct Event {
        EventKind kind;
        int value;
    };

    explicit HeadlessBackend(std::vector<int> keys = {});
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // The one made last that still lives: the one installed, as every test
    // installs a backend as it makes it (the console keeps it to itself).
    static HeadlessBackend& current();

    void present(const ScreenImage& cells, int cursorColumn, int cursorRow,
                 int cursorShape) override;
    KeyInput nextKey() override;
    void bell() override;
    void tone(int hertz) override;
    void silence() override;
    void pause(int milliseconds) override;
    void leave(const ScreenImage& cells, ExitView view) override;

    void addKeys(const std::vector<int>& keys);
    std::size_t keysLeft() const { return keys_.size(); }

    std::vector<Event> events;
    // What was presented last: the screen a user would be looking at.
    ScreenImage presented{};
    int presentedCursorColumn = 0;
    int presentedCursorRow = 0;
    int presentedCursorShape = 0;
    bool left = false;
    ExitView leftView = ExitView::cleared;

  private:
    std::deque<int> keys_;
};
