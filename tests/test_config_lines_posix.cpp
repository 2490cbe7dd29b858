// The load and the save where POSIX files decide: permission bits, FIFOs and
// devices, symbolic links, the immutable flag, file-size limits and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "editors/user_record.h"
#include "tests/config_test_support.h"
#include "tests/test_support.h"

TEST(ConfigSave, KeepsThePermissionBitsOfTheLoadedFile) {
    LoadedConfig config("User        1\r\nAreaFixPwd  SECRET\r\n");
    chmod("cv.cfg", 0600);
    EXPECT_EQ(saveAndCatch(), 0);
    struct stat st {};
    ASSERT_EQ(stat("cv.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ConfigSave, UnwritableDirectoryIsReportedNotLost) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "root writes into read-only directories; the unprivileged test runs this as nobody";
    LoadedConfig config("a\r\n");
    auto& backend = HeadlessBackend::current();
    backend.addKeys({'x'});
    chmod(".", 0555);
    EXPECT_EQ(saveAndCatch(), 1);
    chmod(".", 0755);
    EXPECT_EQ(config.dir.read("cv.cfg"), "a\r\n");
    EXPECT_FALSE(config.dir.exists("new.cfg"));
    EXPECT_FALSE(config.dir.exists("backup.cfg"));
}

TEST(ConfigLoad, RefusedFilesSayWhyAndEndTheRun) {
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;
        std::string message;
    };
    const Case cases[] = {
        {"a directory", [](const ScratchDir&) { fs::create_directory("cv.cfg"); },
         "cv.cfg is not a regular file..Press a key"},
        // Opening a FIFO would wait for a writer; /dev/zero reads without end.
        {"a FIFO", [](const ScratchDir&) { mkfifo("cv.cfg", 0644); },
         "cv.cfg is not a regular file..Press a key"},
        {"a link to /dev/zero",
         [](const ScratchDir&) { fs::create_symlink("/dev/zero", "cv.cfg"); },
         "cv.cfg is not a regular file..Press a key"},
        // Refused by its size before it is read: its NUL bytes are never seen.
        {"one byte more than the table can hold",
         [](const ScratchDir& d) {
             d.write("cv.cfg", "");
             fs::resize_file("cv.cfg", maxConfigBytes + 1);
         },
         "cv.cfg is too large (more than 4914900 bytes)..Press a key"},
        {"NUL bytes", [](const ScratchDir& d) { d.write("cv.cfg", std::string("a\0b\r\n", 5)); },
         "cv.cfg is not a text file"},
        {"more pieces than a 16-bit count holds",
         [](const ScratchDir& d) { d.write("cv.cfg", std::string(32767, '\n')); },
         "cv.cfg has too many lines"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.make(dir);
        startHeadless({'x'});
        int status = 0;
        try {
            loadConfig();
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(screenRow(1).substr(0, c.message.size()), c.message) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
            << c.name;
    }
}

TEST(ConfigSave, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    ScratchDir dir;
    std::filesystem::create_directory("real");
    dir.write("real/corvane.cfg", "Mood a\r\n");
    std::filesystem::create_symlink("real/corvane.cfg", "cv.cfg");
    startHeadless({});
    ASSERT_EQ(loadConfig(), 1);
    configLines.lines[0] = "Mood b\n";
    EXPECT_EQ(saveAndCatch(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink("cv.cfg"));
    EXPECT_EQ(dir.read("real/corvane.cfg"), "Mood b\r\n");
    EXPECT_EQ(dir.read("backup.cfg"), "Mood a\r\n");
    EXPECT_FALSE(dir.exists("new.cfg"));
}

// Sets or clears the immutable flag; false where that is not allowed.
bool setImmutable(const char* name, bool on) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// When the old backup cannot be replaced after cv.cfg was, the file as loaded
// is not thrown away: it stays in backup.tmp, and the alert says so.
TEST(ConfigSave, BackupThatCannotBeReplacedKeepsTheLoadedFileInBackupTmp) {
    LoadedConfig config("a\r\n", {'k'});
    config.dir.write("backup.cfg", "an older generation");
    if (!setImmutable("backup.cfg", true))
        GTEST_SKIP() << "the immutable flag needs CAP_LINUX_IMMUTABLE and a file system with it";
    configLines.lines[0] = "b\n";
    const int status = saveAndCatch();
    setImmutable("backup.cfg", false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(
        screenRow(1),
        topRowOf("cv.cfg saved, but the new backup stays in backup.tmp (Operation not permitted)"));
    EXPECT_EQ(config.dir.read("cv.cfg"), "b\r\n");
    EXPECT_EQ(config.dir.read("backup.tmp"), "a\r\n");
    EXPECT_EQ(config.dir.read("backup.cfg"), "an older generation");
    EXPECT_FALSE(config.dir.exists("new.cfg"));
}

// Under a file-size limit the write fails (EFBIG) instead of the kernel
// ending the program with SIGXFSZ and a half-written new.cfg.
TEST(ConfigSave, FileSizeLimitFailsTheSaveLikeAnyWriteError) {
    const std::string sample = fixture("sample");
    LoadedConfig config(sample, {'k'});
    config.dir.write("backup.cfg", "an older generation");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{1024, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = saveAndCatch();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(screenRow(1), topRowOf(notSaved + "new.cfg (File too large)"));
    EXPECT_EQ(config.dir.read("cv.cfg"), sample);
    EXPECT_EQ(config.dir.read("backup.cfg"), "an older generation");
    EXPECT_FALSE(config.dir.exists("new.cfg"));
}

// The save replaces the file the load read, and only as it was read: when
// cv.cfg names another file now, or the file was changed meanwhile, nothing
// is overwritten and the run's version waits in new.cfg.
TEST(ConfigSave, FileReplacedOrChangedSinceTheLoadIsNotOverwritten) {
    struct Case {
        std::string name;
        std::function<void(const ScratchDir&)> make;    // before the load
        std::function<void(const ScratchDir&)> change;  // between load and save
    };
    auto plain = [](const ScratchDir& d) { d.write("cv.cfg", "Mood a\r\n"); };
    auto linked = [](const ScratchDir& d) {
        fs::create_directories("mine");
        fs::create_directories("theirs");
        d.write("mine/corvane.cfg", "Mood a\r\n");
        d.write("theirs/corvane.cfg", "Someone else's\r\n");
        fs::create_symlink("mine/corvane.cfg", "cv.cfg");
    };
    const Case cases[] = {
        {"replaced by another file", plain,
         [](const ScratchDir& d) {
             d.write("other", "Mood c\r\n");
             fs::rename("other", "cv.cfg");
         }},
        {"changed in place", plain,
         [](const ScratchDir&) { std::ofstream("cv.cfg", std::ios::app) << "Mood c\r\n"; }},
        // As dd conv=notrunc or an editor that writes in place would: only
        // the time tells.
        {"changed in place, same size", plain,
         [](const ScratchDir&) {
             struct stat st {};
             stat("cv.cfg", &st);
             std::fstream("cv.cfg", std::ios::in | std::ios::out) << "Mood c";
             const timespec times[] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
             utimensat(AT_FDCWD, "cv.cfg", times, 0);
         }},
        // Only the size tells.
        {"appended to, its times put back", plain,
         [](const ScratchDir&) {
             struct stat st {};
             stat("cv.cfg", &st);
             std::ofstream("cv.cfg", std::ios::app) << "Mood c\r\n";
             const timespec times[] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, "cv.cfg", times, 0);
         }},
        {"removed", plain, [](const ScratchDir&) { fs::remove("cv.cfg"); }},
        {"link pointed at another user's file", linked,
         [](const ScratchDir&) {
             fs::remove("cv.cfg");
             fs::create_symlink("theirs/corvane.cfg", "cv.cfg");
         }},
        {"linked file replaced", linked,
         [](const ScratchDir& d) {
             d.write("mine/new", "Mood c\r\n");
             fs::rename("mine/new", "mine/corvane.cfg");
         }},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        c.make(dir);
        startHeadless({'k'});
        ASSERT_EQ(loadConfig(), 1) << c.name;
        configLines.lines[0] = "Mood b\n";
        c.change(dir);
        const auto before = snapshot(dir.path());
        EXPECT_EQ(saveAndCatch(), 1) << c.name;
        EXPECT_EQ(screenRow(1), topRowOf(keptInNewCfg)) << c.name;
        auto after = snapshot(dir.path());
        EXPECT_EQ(after["new.cfg"], "Mood b\r\n") << c.name;
        after.erase("new.cfg");
        EXPECT_EQ(after, before) << c.name;
    }
}

// A cv.cfg that links into another file system is replaced there, in one
// step, through a file in the directory of the file it names.
TEST(ConfigSave, LinkIntoAnotherFileSystemIsReplacedWhereItPoints) {
    ScratchDir dir;
    const OtherFileSystemDir otherDir;
    ASSERT_FALSE(otherDir.path().empty()) << "no tmpfs at /dev/shm: " << otherDir.error();
    if (!otherDir.apartFromHere())
        GTEST_SKIP() << "the scratch directory and /dev/shm are on one file system";
    const fs::path& elsewhere = otherDir.path();

    const fs::path target = elsewhere / "corvane.cfg";
    std::ofstream(target) << "Mood a\r\n";
    chmod(target.c_str(), 0640);
    fs::create_symlink(target, "cv.cfg");
    startHeadless({'k'});
    ASSERT_EQ(loadConfig(), 1);
    configLines.lines[0] = "Mood b\n";
    EXPECT_EQ(saveAndCatch(), 0) << screenRow(1);
    EXPECT_TRUE(fs::is_symlink("cv.cfg"));
    EXPECT_EQ(fs::read_symlink("cv.cfg"), target);
    EXPECT_EQ(readFile(target), "Mood b\r\n");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(snapshot(elsewhere).size(), 1u) << "no temporary file left beside the target";
    EXPECT_EQ(snapshot(dir.path()),
              (std::map<std::string, std::string>{{"backup.cfg", "Mood a\r\n"},
                                                  {"cv.cfg", "-> " + target.string()}}));
    EXPECT_FALSE(fs::is_symlink("backup.cfg"));
}

// A cv.cfg linked to one of the names the save itself writes would be
// overwritten by its own backup: refused, and nothing is touched.
TEST(ConfigSave, LinkToANameTheSaveWritesIsRefused) {
    for (const std::string name : {"backup.cfg", "backup.tmp", "new.cfg"}) {
        ScratchDir dir;
        dir.write(name, "Mood a\r\n");
        fs::create_symlink(name, "cv.cfg");
        startHeadless({'k'});
        ASSERT_EQ(loadConfig(), 1) << name;
        configLines.lines[0] = "Mood b\n";
        const auto before = snapshot(dir.path());
        EXPECT_EQ(saveAndCatch(), 1) << name;
        EXPECT_EQ(screenRow(1), topRowOf(notSaved + "cv.cfg is a link to " + name)) << name;
        EXPECT_EQ(snapshot(dir.path()), before) << name;
    }
}
