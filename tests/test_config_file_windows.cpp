// The save's file handling in Windows terms: the read-only attribute.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "config/config_lines.h"
#include "tests/config_test_support.h"
#include "tests/test_support.h"

// A read-only cv.cfg is not replaced, as a file without its write bit is not
// on Linux; the edits wait in new.cfg and the attribute stays.
TEST(ConfigFileSaveWindows, ReadOnlyCvCfgIsRefusedAndTheEditsKeptInNewCfg) {
    ScratchDir dir;
    dir.write("cv.cfg", "Mood a\r\n");
    dir.write("backup.cfg", "an older generation");
    fs::permissions("cv.cfg",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    startHeadless({'k'});
    ASSERT_EQ(loadConfig(), 1);
    configLines.lines[0] = "Mood b\n";
    EXPECT_EQ(saveAndCatch(), 1);
    EXPECT_EQ(screenRow(1), topRowOf("cv.cfg is read-only, not saved: your edits are in new.cfg"));
    EXPECT_EQ(fs::status("cv.cfg").permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions("cv.cfg", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ((std::map<std::string, std::string>{{"cv.cfg", "Mood a\r\n"},
                                                  {"backup.cfg", "an older generation"},
                                                  {"new.cfg", "Mood b\r\n"}}),
              snapshot(dir.path()));
}
