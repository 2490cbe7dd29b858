// The save's file handling in Windows terms: the read-only attribute, a
// cv.cfg another program holds open, and failures forced through the table
// of the save's Windows calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "config/config_lines.h"
#include "config/save_text.h"
#include "config/windows_files.h"
#include "tests/config_test_support.h"
#include "tests/test_support.h"

namespace {

using Files = std::map<std::string, std::string>;

// The save's calls as the test sets them, put back at the end.
class CallSeam {
  public:
    CallSeam() : saved_(windowsFileCalls) {
        pauses = 0;
        windowsFileCalls.sleep = [](DWORD) { ++pauses; };
    }
    ~CallSeam() { windowsFileCalls = saved_; }
    CallSeam(const CallSeam&) = delete;
    CallSeam& operator=(const CallSeam&) = delete;
    static inline int pauses = 0;

  private:
    WindowsFileCalls saved_;
};

// cv.cfg loaded with "Mood a", beside an older backup, and its first line
// accepted as "Mood b".
struct EditedConfig {
    EditedConfig() {
        dir.write("cv.cfg", "Mood a\r\n");
        dir.write("backup.cfg", "an older generation");
        startHeadless({'k'});
        loaded = loadConfig();
        configLines.lines[0] = "Mood b\n";
    }
    ScratchDir dir;
    int loaded = 0;
};

const Files untouched{{"cv.cfg", "Mood a\r\n"}, {"backup.cfg", "an older generation"}};
const Files editsInNewCfg{
    {"cv.cfg", "Mood a\r\n"}, {"backup.cfg", "an older generation"}, {"new.cfg", "Mood b\r\n"}};
const Files saved{{"cv.cfg", "Mood b\r\n"}, {"backup.cfg", "Mood a\r\n"}};

// The replace of cv.cfg fails with error; other moves are made.
template <DWORD error>
BOOL WINAPI replaceFails(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (std::wstring(to) != L"cv.cfg") return MoveFileExW(from, to, flags);
    SetLastError(error);
    return FALSE;
}

HANDLE holdOpen(DWORD share) {
    return CreateFileW(L"cv.cfg", GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// A read-only cv.cfg is not replaced, as a file without its write bit is not
// on Linux; the edits wait in new.cfg and the attribute stays.
TEST(ConfigFileSaveWindows, ReadOnlyCvCfgIsRefusedAndTheEditsKeptInNewCfg) {
    EditedConfig config;
    ASSERT_EQ(config.loaded, 1);
    fs::permissions("cv.cfg",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(saveAndCatch(), 1);
    EXPECT_EQ(screenRow(1), topRowOf("cv.cfg is read-only, not saved: your edits are in new.cfg"));
    EXPECT_EQ(fs::status("cv.cfg").permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions("cv.cfg", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(editsInNewCfg, snapshot(config.dir.path()));
}

// Held open by another program, with no sharing or without letting it be
// deleted, cv.cfg is said to be in use once the lock has lasted about a
// second, and the edits wait in new.cfg; a lock let go within the retries,
// as a virus scanner's is, is waited out.
TEST(ConfigFileSaveWindows, CvCfgHeldOpenIsWaitedForThenInUse) {
    static HANDLE holder;
    static int letGoAt;
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        for (const int pauses : {0, 3}) {
            SCOPED_TRACE(testing::Message() << "share " << share << ", let go at " << pauses);
            EditedConfig config;
            ASSERT_EQ(config.loaded, 1);
            CallSeam seam;
            holder = holdOpen(share);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            letGoAt = pauses;
            windowsFileCalls.sleep = [](DWORD) {
                if (++CallSeam::pauses == letGoAt) CloseHandle(holder);
            };
            if (pauses == 0) {
                EXPECT_EQ(saveAndCatch(), 1);
                EXPECT_EQ(screenRow(1), topRowOf("cv.cfg is in use by another program, not saved: "
                                                 "your edits are in new.cfg"));
                EXPECT_GE(CallSeam::pauses, 5);
                CloseHandle(holder);
                EXPECT_EQ(editsInNewCfg, snapshot(config.dir.path()));
            } else {
                EXPECT_EQ(saveAndCatch(), 0);
                EXPECT_EQ(CallSeam::pauses, pauses);
                EXPECT_EQ(saved, snapshot(config.dir.path()));
            }
        }
    }
}

// A failed write, flush or replace is never told as a save: cv.cfg and the
// older backup stay, and what was written whole stays as the edits.
TEST(ConfigFileSaveWindows, FailedWriteFlushOrReplaceKeepsCvCfgAndSaysSo) {
    struct Case {
        const char* what;
        void (*plant)();
        std::string alert;
        Files after;
    };
    const std::vector<Case> cases = {
        {"write",
         [] {
             windowsFileCalls.writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
                 SetLastError(ERROR_DISK_FULL);
                 return FALSE;
             };
         },
         notSaved + "new.cfg (No space left on device)", untouched},
        {"flush",
         [] {
             windowsFileCalls.flushFileBuffers = [](HANDLE) {
                 SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                 return FALSE;
             };
         },
         notSaved + "new.cfg (Cannot allocate memory)", untouched},
        {"replace", [] { windowsFileCalls.moveFileEx = replaceFails<ERROR_WRITE_PROTECT>; },
         "cv.cfg (Read-only file system), not saved: your edits are in new.cfg", editsInNewCfg},
        {"replace, a lock on the written file",
         [] { windowsFileCalls.moveFileEx = replaceFails<ERROR_SHARING_VIOLATION>; },
         "cv.cfg (Device or resource busy), not saved: your edits are in new.cfg", editsInNewCfg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedConfig config;
        ASSERT_EQ(config.loaded, 1);
        CallSeam seam;
        c.plant();
        EXPECT_EQ(saveAndCatch(), 1);
        EXPECT_EQ(screenRow(1), topRowOf(c.alert));
        EXPECT_EQ(c.after, snapshot(config.dir.path()));
    }
}

// Another program's file put at cv.cfg just after the replace is not taken
// for the saved one: the loaded file stays in backup.tmp, the edits go to
// new.cfg again and backup.cfg is not rotated.
TEST(ConfigFileSaveWindows, AnotherFileAtCvCfgAfterTheReplaceIsTold) {
    EditedConfig config;
    ASSERT_EQ(config.loaded, 1);
    CallSeam seam;
    windowsFileCalls.moveFileEx = [](LPCWSTR from, LPCWSTR to, DWORD flags) {
        const BOOL moved = MoveFileExW(from, to, flags);
        if (moved && std::wstring(to) == L"cv.cfg") {
            DeleteFileW(L"cv.cfg");
            const Handle other(CreateFileW(L"cv.cfg", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            WriteFile(other.get(), "other", 5, &written, nullptr);
        }
        return moved;
    };
    EXPECT_EQ(saveAndCatch(), 1);
    EXPECT_EQ(screenRow(1), topRowOf("Another file took cv.cfg's place: edits in new.cfg, old "
                                     "file in backup.tmp"));
    EXPECT_EQ((Files{{"cv.cfg", "other"},
                     {"backup.cfg", "an older generation"},
                     {"backup.tmp", "Mood a\r\n"},
                     {"new.cfg", "Mood b\r\n"}}),
              snapshot(config.dir.path()));
}

// The Windows C library has words of its own for some errors; the alerts
// say Linux's.
TEST(ConfigFileSaveWindows, ErrorWordsAreLinuxs) {
    EXPECT_STREQ(systemErrorText(EBUSY), "Device or resource busy");
    EXPECT_STREQ(systemErrorText(ENOMEM), "Cannot allocate memory");
    EXPECT_STREQ(systemErrorText(ENOSPC), "No space left on device");
}

// A scanner that takes the new cv.cfg the moment it is in place does not
// make the saved file look unchecked: it is told by its attributes alone.
TEST(ConfigFileSaveWindows, NewCvCfgLockedAfterTheReplaceIsStillSaved) {
    EditedConfig config;
    ASSERT_EQ(config.loaded, 1);
    CallSeam seam;
    static HANDLE scanner;
    scanner = INVALID_HANDLE_VALUE;
    windowsFileCalls.moveFileEx = [](LPCWSTR from, LPCWSTR to, DWORD flags) {
        const BOOL moved = MoveFileExW(from, to, flags);
        if (moved && std::wstring(to) == L"cv.cfg") scanner = holdOpen(0);
        return moved;
    };
    EXPECT_EQ(saveAndCatch(), 0);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    CloseHandle(scanner);
    EXPECT_EQ(saved, snapshot(config.dir.path()));
}
