// Runs the whole program over a key script without a terminal, in the
// current directory. With --screens it prints, for every wait for a key (and
// once at the end), the screen the user is looking at then, so the terminal
// benchmark can tell which cells each key changed. Without it, it only runs:
// the CPU benchmark counts its instructions.
//
// Keys: enter esc bs space up down left right pgup pgdn del f1..f10, a single
// character, or text:WORD for each character of WORD.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/script_run.h"

namespace {

// The headless backend, printing what the user sees at every wait for a key
// and at the end.
class DriverBackend : public HeadlessBackend {
  public:
    DriverBackend(std::vector<int> keys, bool screens)
        : HeadlessBackend(std::move(keys)), screens_(screens) {}

    KeyInput nextKey() override {
        dump("wait");
        return HeadlessBackend::nextKey();
    }
    void leave(const ScreenImage& cells, ExitView view) override {
        HeadlessBackend::leave(cells, view);
        dump("leave");
    }

  private:
    void dump(const char* what) {
        if (!screens_) return;
        std::printf("%s %d %d %d %d ", what, waits_++, presentedCursorColumn, presentedCursorRow,
                    presentedCursorShape);
        static const char digits[] = "0123456789abcdef";
        for (std::uint8_t byte : presented) {
            std::putchar(digits[byte >> 4]);
            std::putchar(digits[byte & 15]);
        }
        std::putchar('\n');
    }

    bool screens_;
    int waits_ = 0;
};

bool parseKey(const char* word, std::vector<int>& keys) {
    static const struct {
        const char* name;
        int code;
    } named[] = {
        {"enter", keyEnter},
        {"esc", keyEscape},
        {"bs", keyBackspace},
        {"space", ' '},
        {"up", extendedKey | scan::up},
        {"down", extendedKey | scan::down},
        {"left", extendedKey | scan::left},
        {"right", extendedKey | scan::right},
        {"pgup", extendedKey | scan::pageUp},
        {"pgdn", extendedKey | scan::pageDown},
        {"del", extendedKey | scan::del},
    };
    for (const auto& entry : named) {
        if (std::strcmp(word, entry.name) == 0) {
            keys.push_back(entry.code);
            return true;
        }
    }
    if (word[0] == 'f' && word[1] >= '1' && word[1] <= '9') {
        const int n = std::atoi(word + 1);
        if (n >= 1 && n <= 10) {
            keys.push_back(extendedKey | (58 + n));
            return true;
        }
    }
    if (std::strncmp(word, "text:", 5) == 0) {
        for (const char* c = word + 5; *c; ++c) keys.push_back(static_cast<unsigned char>(*c));
        return true;
    }
    if (word[0] != '\0' && word[1] == '\0') {
        keys.push_back(static_cast<unsigned char>(word[0]));
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool screens = false;
    std::vector<int> keys;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screens") == 0) {
            screens = true;
        } else if (!parseKey(argv[i], keys)) {
            std::fprintf(stderr, "headless_driver: unknown key '%s'\n", argv[i]);
            return 2;
        }
    }
    installBackend(std::make_unique<DriverBackend>(std::move(keys), screens));
    const RunResult run = runScripted();
    if (run.keysRanOut) return 3;
    leaveConsole(run.view);
    return run.status;
}
