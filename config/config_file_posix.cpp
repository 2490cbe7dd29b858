// The save on a POSIX system, on a machine other users share.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "config/config_file.h"
#include "config/save_text.h"
#include "config/store_state.h"

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads to the end, but never more than limit bytes: a file that goes on
// past it fails with EFBIG.
std::optional<std::string> readWholeFile(int fd, std::size_t limit) {
    std::string bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), limit));
    char chunk[65536];
    while (true) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (static_cast<std::size_t>(n) > limit - bytes.size()) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

void rememberStat(LoadedFile& file, const struct stat& st) {
    file.known = true;
    file.device = st.st_dev;
    file.index = st.st_ino;
    file.size = st.st_size;
    file.modifiedSeconds = st.st_mtim.tv_sec;
    file.modifiedNanoseconds = st.st_mtim.tv_nsec;
    file.mode = st.st_mode & 07777;
}

// True when st is the file read, still as it was read.
bool isLoadedFile(const struct stat& st) {
    const LoadedFile& file = storeState.loadedFile;
    return file.known && S_ISREG(st.st_mode) && file.device == st.st_dev &&
           file.index == st.st_ino && file.size == st.st_size &&
           file.modifiedSeconds == st.st_mtim.tv_sec &&
           file.modifiedNanoseconds == st.st_mtim.tv_nsec;
}

constexpr const char* newName = "new.cfg";
constexpr const char* backupName = "backup.cfg";
// The next backup is made complete under this name before it replaces
// backup.cfg, so there is a backup at every moment of the save.
constexpr const char* backupTempName = "backup.tmp";
// The new file beside a linked cv.cfg's target. One fixed name, so a run
// that was killed leaves one file that the next run clears, not one each.
constexpr const char* linkedNewName = "/.cv.cfg.new";
constexpr const char* linkedNewSaid = "the link's .cv.cfg.new";

// Which file the save wrote, by device and inode. The file is held open
// until the check is done: a closed file that another user removed could
// give its inode number to the very file put in its place.
class WrittenFile {
  public:
    WrittenFile() = default;
    ~WrittenFile() {
        if (fd_ >= 0) close(fd_);
    }
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    // False, errno set, when fd cannot be held.
    bool hold(int fd) {
        fd_ = dup(fd);
        return fd_ >= 0 && fstat(fd_, &st_) == 0;
    }
    bool isFile(const struct stat& st) const {
        return fd_ >= 0 && st.st_dev == st_.st_dev && st.st_ino == st_.st_ino;
    }
    uid_t owner() const { return st_.st_uid; }

  private:
    int fd_ = -1;
    struct stat st_ {};
};

// A file the save creates under a temporary name: removed again however the
// save ends (an exception included) unless it was put in place.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // said is how an alert names it.
    void own(std::string path, std::string said) {
        path_ = std::move(path);
        said_ = std::move(said);
    }
    const std::string& path() const { return path_; }
    const std::string& said() const { return said_; }
    void keep() { path_.clear(); }
    // The error when the file could not be removed, 0 when it is gone.
    int remove() {
        int error = 0;
        if (!path_.empty() && unlink(path_.c_str()) != 0 && errno != ENOENT) error = errno;
        path_.clear();
        return error;
    }

  private:
    std::string path_;
    std::string said_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes room for a file of the save's own at path, in a directory where
// other users' files may be: only a regular file of this user's own goes.
// Anything else is named and the save refused; so is a name that cannot be
// looked at, with its own error, not as the "File exists" the create would
// meet.
std::optional<std::string> clearLeftover(const std::string& path, const std::string& said) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(reason(said, errno));
    if (S_ISDIR(st.st_mode)) return said + " is a directory";
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return reason(said, EEXIST);
    if (unlink(path.c_str()) != 0) return reason(said, errno);
    return std::nullopt;
}

// The name in the current directory this run's edits are kept under:
// new.cfg, or, when that holds an earlier run's edits (a regular file of
// the user's own), the first free one of new1.cfg to new9.cfg. The save
// never removes any of them; where one is anything else (another user's,
// a link, a directory), it is named and the save refused.
std::optional<std::string> findEditsName(std::string& name) {
    for (int i = 0; i < editsNameCount; ++i) {
        name = editsName(i);
        struct stat st {};
        if (lstat(name.c_str(), &st) != 0)
            return errno == ENOENT ? std::nullopt : std::optional(reason(name, errno));
        if (S_ISDIR(st.st_mode)) return name + " is a directory";
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return reason(name, EEXIST);
    }
    return std::string("new.cfg to new9.cfg hold earlier edits: move them away");
}

// What cv.cfg names now. A cv.cfg that is a symbolic link keeps being one:
// the file it names is the one replaced.
struct SaveTarget {
    bool link = false;
    std::string path;  // the file replaced
    struct stat st {};
};

// The extended attributes of the file at from, as far as this user may set
// them (a trusted.* one only root may).
void copyAttributes(const std::string& from, int fd) {
    const ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = listxattr(from.c_str(), names.data(), names.size());
    for (ssize_t i = 0; i < got; i += static_cast<ssize_t>(std::strlen(&names[i])) + 1) {
        const char* name = &names[static_cast<std::size_t>(i)];
        const ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::vector<char> value(static_cast<std::size_t>(length));
        const ssize_t read = getxattr(from.c_str(), name, value.data(), value.size());
        if (read >= 0) fsetxattr(fd, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}

// Fills the newly created file fd, gives it its mode (and, where like is
// given, that file's group, its owner for root, and its extended
// attributes) and flushes it to disk; written, if given, holds on to it.
// said is how an alert names it.
std::optional<std::string> fillFile(int fd, const std::string& said, std::string_view bytes,
                                    mode_t mode, WrittenFile* written, const SaveTarget* like) {
    bool ok = writeAll(fd, bytes);
    int error = errno;
    // Only root may give a file away, and a user only to a group of theirs:
    // what is refused stays this user's.
    if (ok && like &&
        fchown(fd, geteuid() == 0 ? like->st.st_uid : static_cast<uid_t>(-1), like->st.st_gid) !=
            0) {
    }
    // After the owner: a change of owner takes the set-user-ID bit away.
    if (ok && fchmod(fd, mode) != 0) ok = false, error = errno;
    if (ok && like) copyAttributes(like->path, fd);
    if (ok && fsync(fd) != 0) ok = false, error = errno;
    if (ok && written && !written->hold(fd)) ok = false, error = errno;
    if (close(fd) != 0 && ok) ok = false, error = errno;
    if (!ok) return reason(said, error);
    return std::nullopt;
}

std::optional<std::string> createAndFill(TemporaryFile& file, const std::string& path,
                                         const std::string& said, std::string_view bytes,
                                         mode_t mode, WrittenFile* written = nullptr,
                                         const SaveTarget* like = nullptr) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return reason(said, errno);
    file.own(path, said);
    return fillFile(fd, said, bytes, mode, written, like);
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isCurrentDirectory(const std::string& directory) {
    struct stat here {};
    struct stat there {};
    return stat(".", &here) == 0 && stat(directory.c_str(), &there) == 0 &&
           here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

// 0, or the error that kept the directory's entries from the disk.
int syncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// A name that is gone really means the file changed; any other failure to
// look at it is an error of its own, and said as such.
enum class Lookup { found, changed, failed };

Lookup lookupFailure() {
    return errno == ENOENT ? Lookup::changed : Lookup::failed;
}

// Whether cv.cfg still names the file the load read, as it was read; errno
// says why not when that could not be told.
Lookup findLoadedFile(SaveTarget& target) {
    target.path = configName;
    struct stat st {};
    if (lstat(configName, &st) != 0) return lookupFailure();
    if (S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(configName, nullptr),
                                                                   &std::free);
        if (!resolved) return lookupFailure();
        target.link = true;
        target.path = resolved.get();
    }
    if (stat(target.path.c_str(), &target.st) != 0) return lookupFailure();
    return isLoadedFile(target.st) ? Lookup::found : Lookup::changed;
}

bool inOwnGroups(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The write bit of the user's own class, as it binds a user who is not root:
// a file its owner made read-only, or another user's file that is not open
// to this one, is not replaced, not even by root.
bool mayReplace(const struct stat& st) {
    if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) != 0;
    if (inOwnGroups(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes backup.tmp hold the file as loaded: a hard link to it where that
// is the user's own file on this file system, a copy otherwise (another
// user's file: a link to it would be a name this user cannot remove, and
// would block every later save). Empty reason and false changed when done.
std::optional<std::string> makeBackup(TemporaryFile& file, const SaveTarget& target,
                                      bool& changed) {
    if (auto error = clearLeftover(backupTempName, backupTempName)) return error;
    struct stat st {};
    if (target.st.st_uid == geteuid() &&
        linkat(AT_FDCWD, target.path.c_str(), AT_FDCWD, backupTempName, 0) == 0) {
        // Looked at again through the link: the file may have been changed,
        // or another put at cv.cfg, since it was found. A link that is not
        // there, or is not to the file at cv.cfg, is not a change of it.
        file.own(backupTempName, backupTempName);
        if (lstat(backupTempName, &st) != 0) return reason(backupTempName, errno);
        struct stat now {};
        if (!sameFile(st, target.st) &&
            !(stat(target.path.c_str(), &now) == 0 && sameFile(st, now))) {
            file.keep();  // someone else's by now
            return std::string(backupTempName) + " is not cv.cfg's link";
        }
        changed = !isLoadedFile(st);
        return std::nullopt;
    }
    const FileDescriptor fd(
        open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return reason(configName, errno);
    if (fstat(fd.get(), &st) != 0) return reason(configName, errno);
    changed = !isLoadedFile(st);
    if (changed) return std::nullopt;
    const auto bytes = readWholeFile(fd.get(), static_cast<std::size_t>(st.st_size));
    if (!bytes) return reason(configName, errno);
    return createAndFill(file, backupTempName, backupTempName, *bytes, st.st_mode & 07777);
}

// Writes the run's version to a new file under name, which is never
// removed: an alert names it.
std::optional<std::string> writeEdits(std::string_view bytes, const std::string& name) {
    TemporaryFile file;
    if (auto error =
            createAndFill(file, name, name, bytes, static_cast<mode_t>(storeState.loadedFile.mode)))
        return error;
    file.keep();
    syncDirectory(".");
    return std::nullopt;
}

// The written file, whole and on disk, stays as the run's version, under
// the edits name in the current directory. Beside a link on another file
// system it cannot be moved there: it goes only once a copy is whole, since
// the next run clears that name. Says where the edits are.
std::string keepWritten(TemporaryFile& written, const WrittenFile& identity,
                        const std::string& editsName, std::string_view bytes) {
    struct stat st {};
    const bool looked = lstat(written.path().c_str(), &st) == 0;
    // A name that cannot be looked at still most likely holds our file.
    if ((looked && !identity.isFile(st)) || (!looked && errno == ENOENT)) {
        // Someone else's file has its name by now: not ours to remove.
        written.keep();
        std::string name;
        auto error = findEditsName(name);
        if (!error) error = writeEdits(bytes, name);
        if (error) return "your edits are lost, " + *error;
        return "your edits are in " + name;
    }
    if (written.path() == editsName || renameat2(AT_FDCWD, written.path().c_str(), AT_FDCWD,
                                                 editsName.c_str(), RENAME_NOREPLACE) == 0) {
        written.keep();
        syncDirectory(".");
    } else if (writeEdits(bytes, editsName)) {
        const std::string kept = "your edits are in " + written.said();
        written.keep();
        return kept;
    }
    return "your edits are in " + editsName;
}

// Puts the file at from in to's place. Where the file system can exchange
// the two, what was at to comes out at from, and exchanged says so. 0, or
// the error.
int putInPlace(const std::string& from, const std::string& to, bool& exchanged) {
    exchanged = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
    if (exchanged) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

constexpr const char* changedMeanwhile = "cv.cfg was changed while Varnoset ran, not saved: ";
// The same where the alert must name a file left behind too.
constexpr const char* changedMeanwhileShort = "cv.cfg changed, not saved: ";

std::optional<std::string> save(std::string_view bytes) {
    const std::string notSaved = "Not saved, cv.cfg kept: ";
    std::string editsName;
    if (auto error = findEditsName(editsName)) return notSaved + *error;
    const auto keepEdits = [&](const std::string& intro) {
        if (auto error = writeEdits(bytes, editsName)) return intro + *error;
        return intro + "your edits are in " + editsName;
    };
    SaveTarget target;
    switch (findLoadedFile(target)) {
        case Lookup::changed:
            return keepEdits(changedMeanwhile);
        case Lookup::failed:
            return notSaved + reason(configName, errno);
        case Lookup::found:
            break;
    }
    // The backup's own names cannot also be the file it backs up.
    const std::string directory = directoryOf(target.path);
    const bool here = isCurrentDirectory(directory);
    const std::string name = target.path.substr(target.path.rfind('/') + 1);
    if (target.link && here && (name == backupName || name == backupTempName || name == newName))
        return notSaved + "cv.cfg is a link to " + name;
    struct stat st {};
    if (lstat(backupName, &st) == 0 && S_ISDIR(st.st_mode))
        return notSaved + backupName + " is a directory";
    if (!mayReplace(target.st)) return keepEdits("cv.cfg is read-only, not saved: ");

    // The new file is written beside the file it replaces, so that the
    // rename is one atomic step on that file system.
    const mode_t mode = target.st.st_mode & 07777;
    TemporaryFile written;
    WrittenFile identity;
    TemporaryFile backup;
    // What the save made and could not remove again is named.
    const auto cleared = [&](std::string alert) {
        std::string left;
        for (TemporaryFile* file : {&backup, &written}) {
            const std::string said = file->said();
            const int error = file->remove();
            if (!error) continue;
            // The file the alert is about is "it".
            const bool named =
                alert.compare(0, notSaved.size() + said.size(), notSaved + said) == 0;
            left += "; " + reason(named ? "it is left" : "left: " + said, error);
        }
        const std::string intro = changedMeanwhile;
        if (!left.empty() && alert.compare(0, intro.size(), intro) == 0)
            alert = changedMeanwhileShort + alert.substr(intro.size());
        return alert + left;
    };
    const std::string writtenPath = target.link ? directory + linkedNewName : editsName;
    const std::string writtenSaid = target.link ? linkedNewSaid : editsName;
    if (target.link)
        if (auto error = clearLeftover(writtenPath, writtenSaid)) return notSaved + *error;
    if (auto error =
            createAndFill(written, writtenPath, writtenSaid, bytes, mode, &identity, &target))
        return cleared(notSaved + *error);
    bool changed = false;
    // The written file is whole and on disk by now: where the backup fails,
    // it stays as the run's version.
    if (auto error = makeBackup(backup, target, changed))
        return cleared(notSaved + *error + "; " + keepWritten(written, identity, editsName, bytes));
    if (changed)
        return cleared(changedMeanwhile + keepWritten(written, identity, editsName, bytes));
    bool exchanged = false;
    if (const int error = putInPlace(written.path(), target.path, exchanged)) {
        const std::string kept = keepWritten(written, identity, editsName, bytes);
        return cleared(reason(configName, error) + ", not saved: " + kept);
    }
    int oldLeft = 0;
    if (exchanged) {
        // Another user who could write the directory may have put a file of
        // their own at cv.cfg just before: it came out of the exchange, and
        // goes back.
        const bool looked = lstat(written.path().c_str(), &st) == 0;
        if (!looked && errno != ENOENT) {
            // Which file came out cannot be told: neither is touched, the
            // check of cv.cfg below says which cv.cfg is, and the alert
            // names what is left.
            oldLeft = errno;
            written.keep();
        } else if (!looked || !isLoadedFile(st)) {
            if (renameat2(AT_FDCWD, written.path().c_str(), AT_FDCWD, target.path.c_str(),
                          RENAME_EXCHANGE) != 0) {
                written.keep();
                return cleared("Your edits are in cv.cfg; the file put there meanwhile is " +
                               written.said());
            }
            return cleared(changedMeanwhile + keepWritten(written, identity, editsName, bytes));
        } else {
            // The old file: backup.tmp has it.
            oldLeft = written.remove();
        }
    }
    // Whatever the name held when it was renamed is no longer ours to remove.
    written.keep();
    // backup.tmp is now the one copy of the file as loaded: it stays.
    backup.keep();
    int flushError = here ? 0 : syncDirectory(directory);
    // Another user who could write the directory may have put a file of
    // their own under the written file's name just before a rename, or at
    // cv.cfg just after it. Either way the loaded file stays in backup.tmp,
    // and the edits go to new.cfg again: which of them cv.cfg holds is not
    // known.
    // Nothing is allocated on the way to the backup's rotation: memory that
    // runs out here would leave backup.tmp beside a saved cv.cfg.
    const bool looked = stat(target.path.c_str(), &st) == 0;
    if (!looked || !identity.isFile(st)) {
        const int error = errno;
        // The old file may also still be where the written one was, which
        // is then no longer free for the edits.
        const std::string oldAlso =
            oldLeft ? std::string(" and ") + (target.link ? linkedNewName + 1 : writtenSaid.c_str())
                    : "";
        std::string kept = editsName;
        std::optional<std::string> failed;
        if (oldLeft && !target.link) failed = findEditsName(kept);
        if (!failed) failed = writeEdits(bytes, kept);
        const std::string edits = ": edits in " + kept + ", old file in backup.tmp" + oldAlso;
        if (looked || error == ENOENT) {
            const std::string intro = "Another file took cv.cfg's place";
            if (failed) return intro + "; edits lost; old file in backup.tmp" + oldAlso;
            return intro + edits;
        }
        const std::string unchecked = "Unchecked " + reason(configName, error);
        if (failed) {
            if (oldAlso.empty())
                return unchecked + " should hold your edits; old file only in backup.tmp";
            // No room for the error here.
            return "Unchecked cv.cfg should hold your edits; old file in backup.tmp" + oldAlso;
        }
        return unchecked + edits;
    }
    rememberStat(storeState.loadedFile, st);
    const bool configTaken = st.st_uid != target.st.st_uid;
    struct stat older {};
    struct stat next {};
    const bool backupTaken = lstat(backupName, &older) == 0 && lstat(backupTempName, &next) == 0 &&
                             older.st_uid != next.st_uid;
    // Only now does the older backup go: until cv.cfg was replaced it was
    // the one a failed save leaves.
    const bool rotated = rename(backupTempName, backupName) == 0;
    const int rotateError = errno;
    if (const int error = syncDirectory(".")) flushError = error;  // both renames, where here
    SaveNotes notes;
    if (!rotated) notes.add(reason("the new backup stays in backup.tmp", rotateError));
    if (flushError) notes.add(reason("the directory could not be flushed", flushError));
    if (oldLeft) notes.add(reason("the old file is left in " + writtenSaid, oldLeft));
    if (configTaken && backupTaken && rotated)
        notes.add("cv.cfg and backup.cfg were another user's and are now yours");
    else if (configTaken)
        notes.add("cv.cfg was another user's and is now yours");
    else if (backupTaken && rotated)
        notes.add("backup.cfg was another user's and is now yours");
    return notes.alert(editsName != newName);
}

}  // namespace

ConfigFileRead readConfigFile(std::size_t limit) {
    ConfigFileRead read;
    using Result = ConfigFileRead::Result;
    const auto failed = [&read](Result result) {
        read.result = result;
        read.error = errno;
        return read;
    };
    // Looked at before it is opened: opening a FIFO waits for a writer, and
    // a device is no configuration (/dev/zero reads without end).
    struct stat st {};
    const bool looked = stat(configName, &st) == 0;
    if (looked && !S_ISREG(st.st_mode)) return failed(Result::notRegular);
    // Only a missing file is the missing-file case: any other failure says why.
    if (!looked && errno != ENOENT) return failed(Result::failed);
    const FileDescriptor fd(open(configName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return failed(errno == ENOENT ? Result::missing : Result::failed);
    // It may have been replaced between the look and the open.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failed(Result::notRegular);
    if (static_cast<std::size_t>(st.st_size) > limit) return failed(Result::tooLarge);
    auto bytes = readWholeFile(fd.get(), limit);
    if (!bytes) return failed(errno == EFBIG ? Result::tooLarge : Result::failed);
    read.result = Result::read;
    read.bytes = std::move(*bytes);
    rememberStat(storeState.loadedFile, st);
    return read;
}

namespace {
sigset_t savedSignals;
struct sigaction savedFileSize {};
}  // namespace

// A file-size limit makes the write fail (EFBIG) instead of ending the program.
UninterruptedSave::UninterruptedSave() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &savedSignals);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &savedFileSize);
}

UninterruptedSave::~UninterruptedSave() {
    sigaction(SIGXFSZ, &savedFileSize, nullptr);
    sigprocmask(SIG_SETMASK, &savedSignals, nullptr);
}

const char* systemErrorText(int error) {
    return std::strerror(error);
}

std::optional<std::string> replaceConfigFile(std::string_view bytes) {
    auto alert = save(bytes);
    if (!alert) return std::nullopt;
    return fitted(*alert);
}
