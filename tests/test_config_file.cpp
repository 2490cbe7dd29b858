// The save's file handling where other users share the directory, the file
// or the moment: what it refuses, what it leaves, and that it never reports
// a file it did not write as saved.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/config_messages.h"
#include "config/config_lines.h"
#include "tests/file_call_seam.h"
#include "tests/lstat_seam.h"
#include "tests/rename_seam.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string notSaved = "Not saved, cv.cfg kept: ";
const std::string editsInNewCfg = "your edits are in new.cfg";

mode_t modeOf(const fs::path& name) {
    struct stat st {};
    return lstat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Loads what the directory holds, changes the first line and saves.
struct EditedRun {
    int status = -1;
    std::string topRow;
};
EditedRun loadEditAndSave() {
    startHeadless({'k'});
    if (loadConfig() != 1) return {};
    configLines.lines[0] = "Mood b\n";
    EditedRun run;
    run.status = saveAndCatch();
    run.topRow = screenRow(1);
    return run;
}

}  // namespace

// A file its owner protected is not replaced; the user's own class decides,
// as it would for a user who is not root, so root is held by it too.
TEST(ConfigFileSave, ReadOnlyCvCfgIsRefusedAndTheEditsKeptInNewCfg) {
    for (const mode_t mode : {0444, 0400, 0500, 0555}) {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        dir.write("backup.cfg", "an older generation");
        chmod("cv.cfg", mode);
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.topRow, topRowOf("cv.cfg is read-only, not saved: " + editsInNewCfg)) << mode;
        EXPECT_EQ(modeOf("cv.cfg"), mode);
        EXPECT_EQ((std::map<std::string, std::string>{{"cv.cfg", "Mood a\r\n"},
                                                      {"backup.cfg", "an older generation"},
                                                      {"new.cfg", "Mood b\r\n"}}),
                  snapshot(dir.path()))
            << mode;
    }
}

// Between the write and the rename, another user with a say in the
// directory puts a file of their own in the written file's place: the
// rename puts theirs in place, and the save must not call that saved.
TEST(ConfigFileSave, AFileSwappedInBeforeTheRenameIsNotReportedAsSaved) {
    struct Case {
        std::string name;
        bool linked;
    };
    for (const Case& c : {Case{"cv.cfg in the directory", false}, Case{"cv.cfg a link", true}}) {
        ScratchDir dir;
        const std::string file = c.linked ? "real/corvane.cfg" : "cv.cfg";
        if (c.linked) {
            fs::create_directory("real");
            fs::create_symlink(file, "cv.cfg");
        }
        dir.write(file, "Mood a\r\n");
        dir.write("backup.cfg", "an older generation");
        beforeNextRename([](const char* from, const char*) {
            unlink(from);
            std::ofstream(from) << "Someone else's\r\n";
        });
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(
            run.topRow,
            topRowOf("Another file took cv.cfg's place: edits in new.cfg, old file in backup.tmp"))
            << c.name;
        EXPECT_EQ(dir.read(file), "Someone else's\r\n") << c.name;
        EXPECT_EQ(dir.read("new.cfg"), "Mood b\r\n") << c.name;
        EXPECT_EQ(dir.read("backup.tmp"), "Mood a\r\n") << c.name;
        EXPECT_EQ(dir.read("backup.cfg"), "an older generation") << c.name;
    }
}

// When cv.cfg cannot be looked at after the rename, which file it is stays
// unknown: that is said, and both versions are kept.
TEST(ConfigFileSave, ACvCfgThatCannotBeCheckedAfterTheRenameKeepsBothVersions) {
    ScratchDir dir;
    fs::create_directory("real");
    dir.write("real/corvane.cfg", "Mood a\r\n");
    fs::create_symlink("real/corvane.cfg", "cv.cfg");
    afterNextRename([](const char*, const char*) {
        fs::rename("real", "moved");
        fs::create_symlink("real", "real");
    });
    const EditedRun run = loadEditAndSave();
    EXPECT_EQ(run.status, 1);
    // Cut to the top row's 79 columns in its error text, not in its names.
    EXPECT_EQ(run.topRow,
              topRowOf("Unchecked cv.cfg (T.): edits in new.cfg, old file in backup.tmp and "
                       ".cv.cfg.new"));
    EXPECT_EQ(dir.read("moved/corvane.cfg"), "Mood b\r\n");
    EXPECT_EQ(dir.read("new.cfg"), "Mood b\r\n");
    EXPECT_EQ(dir.read("backup.tmp"), "Mood a\r\n");
    EXPECT_FALSE(dir.exists("backup.cfg"));
}

// A failed save leaves only what its alert names, and the next save is not
// blocked by it. A directory put at cv.cfg comes out of the exchange and
// goes back.
TEST(ConfigFileSave, AFailedRenameLeavesTheEditsInNewCfgAndNothingElse) {
    ScratchDir dir;
    dir.write("cv.cfg", "Mood a\r\n");
    beforeNextRename([](const char*, const char* to) {
        unlink(to);
        fs::create_directory(to);
        std::ofstream(fs::path(to) / "x") << "x";
    });
    EditedRun run = loadEditAndSave();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.topRow,
              topRowOf("cv.cfg was changed while Varnoset ran, not saved: " + editsInNewCfg));
    EXPECT_EQ(snapshot(dir.path()),
              (std::map<std::string, std::string>{{"cv.cfg/x", "x"}, {"new.cfg", "Mood b\r\n"}}));
}

// A cv.cfg that is a link into another directory is replaced through one
// fixed name there: a run that was killed leaves at most that file, which
// the next run clears when it is a plain file of the user's own, and only
// then.
TEST(ConfigFileSave, TheLinkedDirectoryHoldsOneFixedNewNameClearedOnlyWhenOwn) {
    struct Case {
        std::string name;
        std::function<void()> leave;
        bool saved;
        std::string said = "";
    };
    const Case cases[] = {
        {"nothing left", [] {}, true},
        {"left by a killed run", [] { std::ofstream("real/.cv.cfg.new") << "Mood k\r\n"; }, true},
        {"a link", [] { fs::create_symlink("elsewhere", "real/.cv.cfg.new"); }, false,
         " (File exists)"},
        {"a directory", [] { fs::create_directory("real/.cv.cfg.new"); }, false, " is a directory"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        fs::create_directory("real");
        dir.write("real/corvane.cfg", "Mood a\r\n");
        dir.write("elsewhere", "not to be touched");
        fs::create_symlink("real/corvane.cfg", "cv.cfg");
        c.leave();
        auto before = snapshot(dir.path());
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, c.saved ? 0 : 1) << c.name;
        if (c.saved) {
            before.erase("real/.cv.cfg.new");
            before["real/corvane.cfg"] = "Mood b\r\n";
            before["backup.cfg"] = "Mood a\r\n";
        } else {
            EXPECT_EQ(run.topRow.substr(0, notSaved.size()), notSaved) << c.name;
            EXPECT_EQ(run.topRow, topRowOf(notSaved + "the link's .cv.cfg.new" + c.said)) << c.name;
        }
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
}

// Only a name that is gone means the file changed; any other failure to
// look at cv.cfg, at the backup.tmp just linked to it or at a new.cfg left
// behind, is said as it is.
TEST(ConfigFileSave, AFailureToLookAtAFileOfTheSaveIsReportedAsItself) {
    struct Case {
        std::string name;
        bool linked;
        std::function<void()> fail;
        std::string culprit;
        bool written = false;  // the new file was whole: it stays as new.cfg
    };
    const Case cases[] = {
        {"cv.cfg a loop of links", true,
         [] {
             fs::remove("cv.cfg");
             fs::create_symlink("loop", "cv.cfg");
             fs::create_symlink("cv.cfg", "loop");
         },
         "cv.cfg (Too many levels of symbolic links)"},
        // The first look clears the name, the second checks the link made.
        {"backup.tmp cannot be looked at", false, [] { failLstatOf("backup.tmp", 2, EIO); },
         "backup.tmp (Input/output e.)", true},
        // A link that was said to be made and is not there is no change of
        // cv.cfg either.
        {"backup.tmp linked but not there", false, [] { fakeNextLink(); },
         "backup.tmp (No such file o.)", true},
        {"backup.tmp gone when looked at", false, [] { failLstatOf("backup.tmp", 2, ENOENT); },
         "backup.tmp (No such file o.)", true},
        {"a new.cfg left behind cannot be looked at", false,
         [] {
             std::ofstream("new.cfg") << "Mood k\r\n";
             failLstatOf("new.cfg", 1, EIO);
         },
         "new.cfg (Input/output error)"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        if (c.linked) {
            fs::create_directory("real");
            dir.write("real/corvane.cfg", "Mood a\r\n");
            fs::create_symlink("real/corvane.cfg", "cv.cfg");
        } else {
            dir.write("cv.cfg", "Mood a\r\n");
        }
        startHeadless({'k'});
        ASSERT_EQ(loadConfig(), 1) << c.name;
        configLines.lines[0] = "Mood b\n";
        c.fail();
        auto before = snapshot(dir.path());
        EXPECT_EQ(saveAndCatch(), 1) << c.name;
        EXPECT_EQ(screenRow(1),
                  topRowOf(notSaved + c.culprit + (c.written ? "; " + editsInNewCfg : "")))
            << c.name;
        if (c.written) before["new.cfg"] = "Mood b\r\n";
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
    failLstatOf("", 0, 0);
}

namespace {

// Runs act in a child process as the user nobody, a member of groups alone,
// in a directory of root's that the test made; its status and top row come
// back through a pipe.
EditedRun asNobody(const std::function<EditedRun()>& act, const std::vector<gid_t>& groups = {}) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) return {};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        EditedRun run;
        if (setgroups(groups.size(), groups.data()) == 0 &&
            setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) == 0 &&
            setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) == 0)
            run = act();
        const std::string out = std::to_string(run.status) + "\n" + run.topRow;
        (void)!write(pipeFds[1], out.data(), out.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string in;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        in.append(chunk, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EditedRun run;
    const std::size_t newline = in.find('\n');
    if (newline == std::string::npos) return run;
    run.status = std::stoi(in.substr(0, newline));
    run.topRow = in.substr(newline + 1);
    return run;
}

}  // namespace

// A machine other users share: the directory and cv.cfg belong to another
// user (root here), and the program runs as an ordinary one.
TEST(ConfigFileSave, AnotherUsersFileInASharedDirectory) {
    if (geteuid() != 0 || !getpwnam("nobody"))
        GTEST_SKIP() << "making another user's file and running as the user nobody needs "
                        "CAP_SETUID and a user nobody";
    const std::string nowYours = "cv.cfg saved, but cv.cfg was another user's and is now yours";
    struct Case {
        std::string name;
        mode_t directory, file;
        std::string topRow;  // of the first run; the second keeps its edits in new1.cfg
        bool saved;
        bool userGroup = false;  // cv.cfg's group is the user's own
    };
    const Case cases[] = {
        // The sticky bit keeps the other user's file from being renamed over.
        {"sticky directory, file open to all", 01777, 0666,
         "cv.cfg (Operation not permitted), not saved: " + editsInNewCfg, false},
        {"sticky directory, file only its owner writes", 01777, 0644,
         "cv.cfg is read-only, not saved: " + editsInNewCfg, false},
        {"open directory, file only its owner writes", 0777, 0644,
         "cv.cfg is read-only, not saved: " + editsInNewCfg, false},
        // Replaced, and the backup is a copy this user owns, not a link to
        // the other user's file; the owner that the rename cannot keep is said.
        {"open directory, file open to all", 0777, 0666, nowYours, true},
        // The group's bits bind a member, whatever the others may do.
        {"open directory, file the user's group writes", 0777, 0660, nowYours, true, true},
        {"open directory, file open to others, not to the user's group", 0777, 0646,
         "cv.cfg is read-only, not saved: " + editsInNewCfg, false, true},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        chmod("cv.cfg", c.file);
        if (c.userGroup) {
            ASSERT_EQ(chown("cv.cfg", 0, getpwnam("nobody")->pw_gid), 0) << c.name;
        }
        chmod(".", c.directory);
        std::map<std::string, std::string> left = {{"cv.cfg", "Mood a\r\n"}};
        // Twice: what the first run leaves must not block the second, nor be
        // removed by it.
        for (int run = 1; run <= (c.saved ? 1 : 2); ++run) {
            const EditedRun result = asNobody([] { return loadEditAndSave(); });
            const std::string what = c.name + ", run " + std::to_string(run);
            std::string topRow = c.topRow;
            if (run == 2) topRow.replace(topRow.rfind("new.cfg"), 7, "new1.cfg");
            EXPECT_EQ(result.status, 1) << what;
            EXPECT_EQ(result.topRow, topRowOf(topRow)) << what;
            if (c.saved)
                left = {{"cv.cfg", "Mood b\r\n"}, {"backup.cfg", "Mood a\r\n"}};
            else
                left[run == 1 ? "new.cfg" : "new1.cfg"] = "Mood b\r\n";
            EXPECT_EQ(snapshot(dir.path()), left) << what;
        }
        struct stat st {};
        ASSERT_EQ(stat("cv.cfg", &st), 0);
        EXPECT_EQ(st.st_uid == 0, !c.saved) << c.name;
        if (c.saved) {
            ASSERT_EQ(stat("backup.cfg", &st), 0);
            EXPECT_NE(st.st_uid, 0u) << c.name << ": backup.cfg is a copy of the user's own";
            EXPECT_EQ(st.st_nlink, 1u) << c.name;
        }
    }
}

// Beside a linked cv.cfg, a .cv.cfg.new of another user's is not the user's
// to clear, even in a directory that would let them.
TEST(ConfigFileSave, AnotherUsersLeftoverBesideALinkedFileIsLeftAlone) {
    if (geteuid() != 0 || !getpwnam("nobody"))
        GTEST_SKIP() << "making another user's file and running as the user nobody needs "
                        "CAP_SETUID and a user nobody";
    ScratchDir dir;
    fs::create_directory("real");
    dir.write("real/corvane.cfg", "Mood a\r\n");
    dir.write("real/.cv.cfg.new", "Someone else's\r\n");
    fs::create_symlink("real/corvane.cfg", "cv.cfg");
    chmod("real/corvane.cfg", 0666);
    chmod("real", 0777);
    chmod(".", 0777);
    const auto before = snapshot(dir.path());
    const EditedRun run = asNobody([] { return loadEditAndSave(); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.topRow, topRowOf(notSaved + "the link's .cv.cfg.new (File exists)"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

namespace {

const std::string changedMeanwhile = "cv.cfg was changed while Varnoset ran, not saved: ";

// Every write to a file fails (EFBIG) from start() on, until the end of the
// scope.
class FileWritesFail {
  public:
    FileWritesFail() { getrlimit(RLIMIT_FSIZE, &old_); }
    ~FileWritesFail() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileWritesFail(const FileWritesFail&) = delete;
    FileWritesFail& operator=(const FileWritesFail&) = delete;
    void start() const {
        const rlimit none{0, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }

  private:
    rlimit old_{};
};

// cv.cfg in the directory, or a link to real/corvane.cfg; the file it names.
std::string makeLayout(const ScratchDir& dir, bool linked) {
    const std::string file = linked ? "real/corvane.cfg" : "cv.cfg";
    if (linked) {
        fs::create_directory("real");
        fs::create_symlink(file, "cv.cfg");
    }
    dir.write(file, "Mood a\r\n");
    return file;
}

}  // namespace

// A new.cfg that this run did not write holds an earlier run's edits: it is
// never removed, and this run's edits go under the next free name.
TEST(ConfigFileSave, AnEarlierRunsNewCfgIsNeverRemoved) {
    struct Case {
        std::string name;
        std::function<void()> change;  // between load and save
        std::string topRow;
        std::map<std::string, std::string> left;
    };
    const std::string earlier = "Mood k\r\n";
    const Case cases[] = {
        {"saved",
         [] {},
         "cv.cfg saved, but the new.cfg already there is left as it was",
         {{"cv.cfg", "Mood b\r\n"}, {"backup.cfg", "Mood a\r\n"}, {"new.cfg", earlier}}},
        {"cv.cfg changed meanwhile",
         [] { std::ofstream("cv.cfg", std::ios::app) << "Mood c\r\n"; },
         changedMeanwhile + "your edits are in new1.cfg",
         {{"cv.cfg", "Mood a\r\nMood c\r\n"}, {"new.cfg", earlier}, {"new1.cfg", "Mood b\r\n"}}},
        {"new1.cfg taken too, cv.cfg read-only",
         [&] {
             std::ofstream("new1.cfg") << earlier;
             chmod("cv.cfg", 0444);
         },
         "cv.cfg is read-only, not saved: your edits are in new2.cfg",
         {{"cv.cfg", "Mood a\r\n"},
          {"new.cfg", earlier},
          {"new1.cfg", earlier},
          {"new2.cfg", "Mood b\r\n"}}},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        dir.write("new.cfg", earlier);
        startHeadless({'k'});
        ASSERT_EQ(loadConfig(), 1) << c.name;
        configLines.lines[0] = "Mood b\n";
        c.change();
        EXPECT_EQ(saveAndCatch(), 1) << c.name;
        EXPECT_EQ(screenRow(1), topRowOf(c.topRow)) << c.name;
        EXPECT_EQ(snapshot(dir.path()), c.left) << c.name;
    }
    ScratchDir dir;
    dir.write("cv.cfg", "Mood a\r\n");
    dir.write("new.cfg", earlier);
    for (int i = 1; i <= 9; ++i) dir.write("new" + std::to_string(i) + ".cfg", earlier);
    const auto before = snapshot(dir.path());
    const EditedRun run = loadEditAndSave();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.topRow,
              topRowOf(notSaved + "new.cfg to new9.cfg hold earlier edits: move them away"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The file written is whole and on disk when its rename fails: it stays, as
// new.cfg, and is not written a second time, which could fail too.
TEST(ConfigFileSave, AFailedRenameKeepsTheWrittenFileWithoutWritingItAgain) {
    for (const bool linked : {false, true}) {
        ScratchDir dir;
        const std::string file = makeLayout(dir, linked);
        FileWritesFail writes;
        beforeNextRename([&](const char*, const char*) { writes.start(); });
        failNextRename(EIO);
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 1) << linked;
        EXPECT_EQ(run.topRow,
                  topRowOf("cv.cfg (Input/output error), not saved: your edits are in new.cfg"))
            << linked;
        auto expected = snapshot(dir.path());
        EXPECT_EQ(dir.read("new.cfg"), "Mood b\r\n") << linked;
        EXPECT_EQ(dir.read(file), "Mood a\r\n") << linked;
        EXPECT_FALSE(dir.exists("backup.tmp")) << linked;
        EXPECT_FALSE(dir.exists("real/.cv.cfg.new")) << linked;
    }
}

// Just before the rename, another user who may write the directory moves a
// file of their own onto cv.cfg: the exchange brings it out, it goes back,
// and the edits wait in new.cfg.
TEST(ConfigFileSave, AFileMovedOntoCvCfgJustBeforeTheRenameIsKept) {
    for (const bool linked : {false, true}) {
        ScratchDir dir;
        const std::string file = makeLayout(dir, linked);
        dir.write("backup.cfg", "an older generation");
        beforeNextRename([&](const char*, const char* to) {
            dir.write("theirs", "Someone else's\r\n");
            fs::rename("theirs", to);
        });
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 1) << linked;
        EXPECT_EQ(run.topRow, topRowOf(changedMeanwhile + editsInNewCfg)) << linked;
        EXPECT_EQ(dir.read(file), "Someone else's\r\n") << linked;
        EXPECT_EQ(dir.read("new.cfg"), "Mood b\r\n") << linked;
        EXPECT_EQ(dir.read("backup.cfg"), "an older generation") << linked;
        EXPECT_FALSE(dir.exists("backup.tmp")) << linked;
        EXPECT_FALSE(dir.exists("real/.cv.cfg.new")) << linked;
    }
}

// The re-check through the backup's hard link sees a change made after
// cv.cfg was found and before the link was made, also on a file system that
// cannot exchange two names (EINVAL), where nothing checks after it.
TEST(ConfigFileSave, AChangeWhileTheBackupIsLinkedIsNotOverwritten) {
    for (const bool exchange : {true, false}) {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        // The first look clears the name, the second checks the link made.
        beforeLstatOf("backup.tmp", 2,
                      [] { std::ofstream("cv.cfg", std::ios::app) << "Mood c\r\n"; });
        if (!exchange) failNextRename(EINVAL);
        const EditedRun run = loadEditAndSave();
        failNextRename(0);
        EXPECT_EQ(run.status, 1) << exchange;
        EXPECT_EQ(run.topRow, topRowOf(changedMeanwhile + editsInNewCfg)) << exchange;
        EXPECT_EQ(snapshot(dir.path()),
                  (std::map<std::string, std::string>{{"cv.cfg", "Mood a\r\nMood c\r\n"},
                                                      {"new.cfg", "Mood b\r\n"}}))
            << exchange;
    }
}

// When the directory's entries could not be flushed, the new cv.cfg may not
// survive a crash: that is said, whichever way the file was replaced.
TEST(ConfigFileSave, AFailedDirectoryFlushIsSaid) {
    struct Layout {
        std::string name;
        bool linked;
        bool othersFile;
    };
    const Layout layouts[] = {
        {"own file", false, false}, {"another user's file", false, true}, {"a link", true, false}};
    for (const Layout& layout : layouts) {
        // Only root can give a file to another user; root's run has that one.
        if (layout.othersFile && geteuid() != 0) continue;
        for (const int error : {EIO, ENOSPC, EACCES, EMFILE}) {
            const std::string what = layout.name + ", " + std::strerror(error);
            ScratchDir dir;
            const std::string file = makeLayout(dir, layout.linked);
            if (layout.othersFile) {
                chmod(file.c_str(), 0666);
                ASSERT_EQ(chown(file.c_str(), 4242, 4242), 0) << what;
            }
            startHeadless({'k'});
            ASSERT_EQ(loadConfig(), 1) << what;
            configLines.lines[0] = "Mood b\n";
            failDirectorySync(error);
            const int status = saveAndCatch();
            failDirectorySync(0);
            EXPECT_EQ(status, 1) << what;
            EXPECT_EQ(
                screenRow(1),
                topRowOf(std::string("cv.cfg saved, but the directory could not be flushed (") +
                         std::strerror(error) + ")"))
                << what;
            EXPECT_EQ(dir.read(file), "Mood b\r\n") << what;
            EXPECT_EQ(dir.read("backup.cfg"), "Mood a\r\n") << what;
        }
    }
}

// The new file takes over what the old one had as far as the user may: its
// group, its owner when root saves, and its extended attributes.
TEST(ConfigFileSave, TheNewFileKeepsTheOldOnesGroupOwnerAndAttributes) {
    if (geteuid() != 0 || !getpwnam("nobody"))
        GTEST_SKIP() << "giving a file to another user and running as the user nobody needs "
                        "CAP_CHOWN, CAP_SETUID and a user nobody";
    const passwd* nobody = getpwnam("nobody");
    {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        ASSERT_EQ(setxattr("cv.cfg", "user.note", "kept", 4, 0), 0)
            << "the file system takes no user.* attributes: " << std::strerror(errno);
        ASSERT_EQ(chown("cv.cfg", 4242, 4243), 0);
        chmod("cv.cfg", 0666);
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 0) << run.topRow;
        struct stat st {};
        ASSERT_EQ(stat("cv.cfg", &st), 0);
        EXPECT_EQ(dir.read("cv.cfg"), "Mood b\r\n");
        EXPECT_EQ(st.st_uid, 4242u) << "root gives the file back to its owner";
        EXPECT_EQ(st.st_gid, 4243u);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        char note[8] = {};
        EXPECT_EQ(getxattr("cv.cfg", "user.note", note, sizeof note), 4);
        EXPECT_STREQ(note, "kept");
    }
    {
        // A member of the file's group, not its owner's own group, saves it.
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        ASSERT_EQ(chown("cv.cfg", nobody->pw_uid, 4242), 0);
        chmod("cv.cfg", 0664);
        chmod(".", 0777);
        const EditedRun run = asNobody([] { return loadEditAndSave(); }, {4242});
        EXPECT_EQ(run.status, 0) << run.topRow;
        struct stat st {};
        ASSERT_EQ(stat("cv.cfg", &st), 0);
        EXPECT_EQ(dir.read("cv.cfg"), "Mood b\r\n");
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, 4242u) << "the group can still write it";
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }
}

// In a directory open to all, files another user put under the save's own
// names are theirs: neither removed nor replaced, and the save is refused
// naming them (keeping the edits where the new file was written).
TEST(ConfigFileSave, PlantsOfAnotherUserAreNeitherRemovedNorReplaced) {
    if (geteuid() != 0 || !getpwnam("nobody"))
        GTEST_SKIP() << "making another user's file and running as the user nobody needs "
                        "CAP_CHOWN, CAP_SETUID and a user nobody";
    const passwd* nobody = getpwnam("nobody");
    struct Plant {
        std::string kind;
        std::function<void(const char*)> make;
    };
    const Plant plants[] = {
        {"a regular file", [](const char* name) { std::ofstream(name) << "theirs\r\n"; }},
        {"a link", [](const char* name) { fs::create_symlink("theirs", name); }},
        {"a FIFO", [](const char* name) { mkfifo(name, 0666); }},
        {"a hard link to one of their files",
         [](const char* name) { fs::create_hard_link("theirs", name); }},
    };
    for (const char* name : {"new.cfg", "backup.tmp"}) {
        for (const Plant& plant : plants) {
            const std::string what = std::string(name) + " " + plant.kind;
            ScratchDir dir;
            dir.write("cv.cfg", "Mood a\r\n");
            ASSERT_EQ(chown("cv.cfg", nobody->pw_uid, nobody->pw_gid), 0);
            dir.write("theirs", "their own\r\n");
            ASSERT_EQ(lchown("theirs", 4242, 4242), 0);
            plant.make(name);
            ASSERT_EQ(lchown(name, 4242, 4242), 0) << what;
            chmod(".", 0777);
            struct stat planted {};
            lstat(name, &planted);
            auto before = snapshot(dir.path());
            const EditedRun run = asNobody([] { return loadEditAndSave(); });
            // The new file was whole before backup.tmp was come to: it stays.
            const bool written = std::string(name) == "backup.tmp";
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_EQ(run.topRow, topRowOf(notSaved + name + " (File exists)" +
                                           (written ? "; " + editsInNewCfg : "")))
                << what;
            if (written) before["new.cfg"] = "Mood b\r\n";
            EXPECT_EQ(snapshot(dir.path()), before) << what;
            struct stat st {};
            ASSERT_EQ(lstat(name, &st), 0) << what;
            EXPECT_EQ(st.st_ino, planted.st_ino) << what;
            EXPECT_EQ(st.st_uid, 4242u) << what;
        }
    }
    // backup.cfg is replaced, as every save replaces it, and what the
    // rename cannot keep, its owner, is said.
    ScratchDir dir;
    dir.write("cv.cfg", "Mood a\r\n");
    ASSERT_EQ(chown("cv.cfg", nobody->pw_uid, nobody->pw_gid), 0);
    dir.write("backup.cfg", "their backup\r\n");
    ASSERT_EQ(chown("backup.cfg", 4242, 4242), 0);
    chmod(".", 0777);
    const EditedRun run = asNobody([] { return loadEditAndSave(); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.topRow,
              topRowOf("cv.cfg saved, but backup.cfg was another user's and is now yours"));
    EXPECT_EQ(dir.read("cv.cfg"), "Mood b\r\n");
    EXPECT_EQ(dir.read("backup.cfg"), "Mood a\r\n");
}

// After the rename cv.cfg cannot be looked at and the edits cannot be
// written again: the alert says where each version is. After an exchange
// the file that came out cannot be looked at either, and is named too.
TEST(ConfigFileSave, ACheckAndARewriteThatBothFailSayWhereEachVersionIs) {
    for (const bool exchange : {true, false}) {
        ScratchDir dir;
        makeLayout(dir, true);
        FileWritesFail writes;
        if (!exchange) failNextRename(EINVAL);
        afterNextRename([&](const char*, const char*) {
            fs::rename("real", "moved");
            fs::create_symlink("real", "real");
            writes.start();
        });
        const EditedRun run = loadEditAndSave();
        failNextRename(0);
        EXPECT_EQ(run.status, 1) << exchange;
        EXPECT_EQ(run.topRow,
                  topRowOf(exchange ? "Unchecked cv.cfg should hold your edits; old file in "
                                      "backup.tmp and .cv.cfg.new"
                                    : "Unchecked cv.cfg (Too man.) should hold your edits; old "
                                      "file only in backup.tmp"))
            << exchange;
        EXPECT_EQ(dir.read("moved/corvane.cfg"), "Mood b\r\n") << exchange;
        EXPECT_EQ(dir.read("backup.tmp"), "Mood a\r\n") << exchange;
        EXPECT_EQ(dir.exists("moved/.cv.cfg.new"), exchange) << exchange;
        EXPECT_FALSE(dir.exists("new.cfg")) << exchange;
    }
}

// A file of the save's own that its clean-up could not remove is named.
TEST(ConfigFileSave, WhatTheSaveCannotRemoveIsNamed) {
    struct Case {
        std::string name;
        const char* stuck;
        std::function<void(FileWritesFail&)> fail;
        std::string topRow;
    };
    const Case cases[] = {
        {"backup.tmp after a failed rename", "backup.tmp",
         [](FileWritesFail&) { failNextRename(EIO); },
         "cv.cfg (Inpu.), not saved: your edits are in new.cfg; left: backup.tmp (Input.)"},
        {"new.cfg after a failed write", "new.cfg", [](FileWritesFail& writes) { writes.start(); },
         notSaved + "new.cfg (File too large); it is left (Input/output er.)"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("cv.cfg", "Mood a\r\n");
        FileWritesFail writes;
        startHeadless({'k'});
        ASSERT_EQ(loadConfig(), 1) << c.name;
        configLines.lines[0] = "Mood b\n";
        c.fail(writes);
        failUnlinkOf(c.stuck, EIO);
        const int status = saveAndCatch();
        failUnlinkOf("", 0);
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(screenRow(1), topRowOf(c.topRow)) << c.name;
        EXPECT_TRUE(dir.exists(c.stuck)) << c.name;
    }
}

// Beside a link into another file system the written file cannot be moved
// to new.cfg after a failed rename: it goes only once a copy there is whole,
// and stays, named, where that copy cannot be written.
TEST(ConfigFileSave, AFailedRenameBesideALinkOnAnotherFileSystemKeepsTheEdits) {
    for (const bool copyFails : {false, true}) {
        ScratchDir dir;
        const OtherFileSystemDir elsewhere;
        ASSERT_FALSE(elsewhere.path().empty()) << "no tmpfs at /dev/shm: " << elsewhere.error();
        if (!elsewhere.apartFromHere())
            GTEST_SKIP() << "the scratch directory and /dev/shm are on one file system";
        const fs::path target = elsewhere.path() / "corvane.cfg";
        std::ofstream(target) << "Mood a\r\n";
        fs::create_symlink(target, "cv.cfg");
        FileWritesFail writes;
        if (copyFails) beforeNextRename([&](const char*, const char*) { writes.start(); });
        failNextRename(EIO);
        const EditedRun run = loadEditAndSave();
        EXPECT_EQ(run.status, 1) << copyFails;
        EXPECT_EQ(run.topRow,
                  topRowOf(copyFails ? "cv.cfg (Input/output err.), not saved: your edits are in "
                                       "the link's .cv.cfg.new"
                                     : "cv.cfg (Input/output error), not saved: your edits are in "
                                       "new.cfg"))
            << copyFails;
        EXPECT_EQ(readFile(target), "Mood a\r\n") << copyFails;
        EXPECT_EQ(fs::exists(elsewhere.path() / ".cv.cfg.new"), copyFails) << copyFails;
        EXPECT_EQ(dir.exists("new.cfg"), !copyFails) << copyFails;
        const fs::path edits =
            copyFails ? elsewhere.path() / ".cv.cfg.new" : dir.path() / "new.cfg";
        EXPECT_EQ(readFile(edits), "Mood b\r\n") << copyFails;
    }
}
