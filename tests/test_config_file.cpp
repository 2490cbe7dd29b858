// The save's file handling where other users share the directory, the file
// or the moment: what it refuses, what it leaves, and that it never reports
// a file it did not write as saved.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/config_messages.h"
#include "config/config_lines.h"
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
              topRowOf("Unchecked cv.cfg (Too many levels o.): edits in new.cfg, old file in "
                       "backup.tmp"));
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
         "backup.tmp (Input/output error)"},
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
        const auto before = snapshot(dir.path());
        EXPECT_EQ(saveAndCatch(), 1) << c.name;
        EXPECT_EQ(screenRow(1), topRowOf(notSaved + c.culprit)) << c.name;
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
    failLstatOf("", 0, 0);
}

namespace {

// Runs act in a child process as the user nobody, in a directory of root's
// that the test made; its status and top row come back through a pipe.
EditedRun asNobody(const std::function<EditedRun()>& act) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) return {};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        EditedRun run;
        if (setgroups(0, nullptr) == 0 &&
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
