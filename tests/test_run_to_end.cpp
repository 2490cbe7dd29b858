// However a run ends, the terminal is given back: an exception that reaches
// the top (memory running out included) is said in one line on stderr, the
// status is 1, and cv.cfg is never left half saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "app/main_flow.h"
#include "tests/failing_allocation.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int anyKey = 'x';

// Throws at the key numbered faultAt (from 0), or arms the allocation
// failure when the script has given its last key.
class FaultingBackend : public HeadlessBackend {
  public:
    FaultingBackend(std::vector<int> script, int faultAt, std::function<void()> fault,
                    long failAllocationAfterLastKey = -1)
        : HeadlessBackend(std::move(script)),
          faultAt_(faultAt),
          fault_(std::move(fault)),
          afterLastKey_(failAllocationAfterLastKey) {}
    KeyInput nextKey() override {
        if (keysRead_++ == faultAt_) fault_();
        const KeyInput key = HeadlessBackend::nextKey();
        if (keysLeft() == 0 && afterLastKey_ >= 0) failAllocationAfter(afterLastKey_);
        return key;
    }

  private:
    int keysRead_ = 0;
    int faultAt_;
    std::function<void()> fault_;
    long afterLastKey_;
};

struct Ended {
    int status;
    std::string stderrText;
    bool left;
    ExitView view;
};

Ended runFaulting(std::unique_ptr<FaultingBackend> faulting) {
    FaultingBackend& backend = startOn(std::move(faulting));
    testing::internal::CaptureStderr();
    const int status = runToEnd();
    stopFailingAllocations();
    return {status, testing::internal::GetCapturedStderr(), backend.left, backend.leftView};
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(RunToEnd, AnExceptionAtTheTopGivesTheTerminalBackWithOneLineAndStatus1) {
    struct Case {
        std::string name;
        std::function<void()> fault;
        std::string line;
    };
    const Case cases[] = {
        {"memory ran out", [] { throw std::bad_alloc(); }, "varnoset: out of memory\n"},
        {"a library error", [] { throw std::length_error("basic_string::append"); },
         "varnoset: internal error: basic_string::append\n"},
        {"anything else", [] { throw 7; }, "varnoset: internal error\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string sample = fixture("sample");
        dir.write("cv.cfg", sample);
        // In the mood editor, after the load: the splash, the start window, F1.
        const Ended ended = runFaulting(std::make_unique<FaultingBackend>(
            keys({anyKey, key::enter, key::f(1), key::escape, key::escape}), 4, c.fault));
        EXPECT_EQ(ended.status, 1) << c.name;
        EXPECT_EQ(ended.stderrText, c.line) << c.name;
        EXPECT_TRUE(ended.left) << c.name;
        EXPECT_EQ(ended.view, ExitView::cleared) << c.name;
        EXPECT_EQ(dir.read("cv.cfg"), sample) << c.name;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cv.cfg"}) << c.name;
    }
}

// Memory runs out at each allocation from the last key on in turn: in the
// save or at the end of the run. Each run ends through the top, and
// cv.cfg is either the file as loaded or wholly saved with its backup.
TEST(RunToEnd, MemoryRunningOutAnywhereInTheSaveLeavesNoHalfSavedFiles) {
    const std::string sample = fixture("sample");
    const std::vector<int> addUserAndSave =
        keys({anyKey, key::enter, key::f(4), key::enter, key::escape, key::escape});
    std::string saved;
    {
        ScratchDir dir;
        dir.write("cv.cfg", sample);
        const RunResult result = runWholeProgram(addUserAndSave);
        ASSERT_EQ(result.status, 0);
        saved = dir.read("cv.cfg");
        ASSERT_NE(saved, sample);
    }
    int failedInTime = 0, failedLate = 0;
    for (long k = 0;; ++k) {
        ASSERT_LT(k, 10000) << "the run never got through";
        ScratchDir dir;
        dir.write("cv.cfg", sample);
        dir.write("backup.cfg", "an older generation");
        const Ended ended = runFaulting(std::make_unique<FaultingBackend>(
            addUserAndSave, -1, [] {}, k));
        const std::string what = "allocation " + std::to_string(k);
        const std::string saidSaved =
            "varnoset: cv.cfg saved; the file before it is in backup.cfg\n";
        if (ended.status == 0) {
            EXPECT_EQ(ended.stderrText, saidSaved) << what;
            break;
        }
        EXPECT_EQ(ended.status, 1) << what;
        EXPECT_TRUE(ended.stderrText.ends_with("varnoset: out of memory\n")) << what;
        EXPECT_TRUE(ended.left) << what;
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"backup.cfg", "cv.cfg"})) << what;
        const std::string now = dir.read("cv.cfg");
        if (now == sample) {
            ++failedInTime;
            EXPECT_EQ(ended.stderrText, "varnoset: out of memory\n") << what;
            EXPECT_EQ(dir.read("backup.cfg"), "an older generation") << what;
        } else {
            ++failedLate;
            // Memory ran out after the save: it is said as done all the same.
            EXPECT_EQ(ended.stderrText, saidSaved + "varnoset: out of memory\n") << what;
            EXPECT_EQ(now, saved) << what;
            EXPECT_EQ(dir.read("backup.cfg"), sample) << what;
        }
    }
    EXPECT_GT(failedInTime, 3) << "the save itself was reached";
    std::printf("%d runs failed before cv.cfg was replaced, %d after\n", failedInTime, failedLate);
}

// Once the terminal is given back, one line on stderr says what became of
// cv.cfg: saved, or the alert of the failed save with where the new.cfg it
// left is, or the directory where none was found.
TEST(RunToEnd, SaysWhatBecameOfCvCfgAfterTheTerminalIsGivenBack) {
    // Marks on stderr the moment the terminal is given back.
    class MarkingBackend : public FaultingBackend {
      public:
        explicit MarkingBackend(std::vector<int> script)
            : FaultingBackend(std::move(script), -1, [] {}) {}
        void leave(const ScreenImage& cells, ExitView view) override {
            FaultingBackend::leave(cells, view);
            std::fputs("<given back>", stderr);
        }
    };
    // The last key acknowledges the alert of a failed save.
    const std::vector<int> save = keys({anyKey, key::enter, key::escape, anyKey});
    enum class Says { saved, alert, alertAndPlace, noConfig };
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> prepare;
        std::vector<int> script;
        int status;
        Says says;
        std::string keptIn = "new.cfg";  // where the edits are said to be
    };
    const Case cases[] = {
        {"saved", [](const ScratchDir& d) { d.write("cv.cfg", fixture("sample")); }, save, 0,
         Says::saved},
        {"read-only cv.cfg: the edits are left in new.cfg",
         [](const ScratchDir& d) {
             d.write("cv.cfg", fixture("sample"));
             fs::permissions(d.path() / "cv.cfg", fs::perms::owner_read | fs::perms::group_read);
         },
         save, 1, Says::alertAndPlace},
        // An older run's new.cfg is no place of this run's edits.
        {"refused save beside an older new.cfg",
         [](const ScratchDir& d) {
             d.write("cv.cfg", fixture("sample"));
             d.write("new.cfg", "an older run's");
             fs::create_directory(d.path() / "backup.cfg");
         },
         save, 1, Says::alert},
        // Beside an earlier run's new.cfg the edits go to the next free name.
        {"read-only cv.cfg beside an older new.cfg",
         [](const ScratchDir& d) {
             d.write("cv.cfg", fixture("sample"));
             d.write("new.cfg", "an older run's");
             fs::permissions(d.path() / "cv.cfg", fs::perms::owner_read | fs::perms::group_read);
         },
         save, 1, Says::alertAndPlace, "new1.cfg"},
        {"no cv.cfg", [](const ScratchDir&) {}, keys({anyKey, key::enter, anyKey}), 0,
         Says::noConfig},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.prepare(dir);
        const Ended ended = runFaulting(std::make_unique<MarkingBackend>(c.script));
        std::string alert = screenRow(1);
        alert.erase(alert.find_last_not_of(' ') + 1);
        const std::string place = " (" + (dir.path() / c.keptIn).string() + ")";
        std::string line;
        switch (c.says) {
            case Says::saved:
                line = "cv.cfg saved; the file before it is in backup.cfg";
                break;
            case Says::noConfig:
                line = "no cv.cfg in " + dir.path().string();
                break;
            case Says::alert:
            case Says::alertAndPlace:
                ASSERT_FALSE(alert.empty()) << c.name;
                // The whole alert: the top row may have cut it short.
                line = ended.stderrText.substr(0, ended.stderrText.find('\n'));
                line.erase(0, std::min(line.size(), std::string("<given back>varnoset: ").size()));
                EXPECT_TRUE(line.starts_with(alert)) << c.name << ": " << line;
                EXPECT_EQ(line.ends_with(place), c.says == Says::alertAndPlace)
                    << c.name << ": " << line;
                break;
        }
        EXPECT_EQ(ended.status, c.status) << c.name;
        EXPECT_EQ(ended.stderrText, "<given back>varnoset: " + line + "\n") << c.name;
        std::error_code absent;
        fs::permissions(dir.path() / "cv.cfg", fs::perms::owner_all, fs::perm_options::add, absent);
    }
}
