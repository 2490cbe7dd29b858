#include "config/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* configName = "cv.cfg";
constexpr const char* newName = "new.cfg";
constexpr const char* backupName = "backup.cfg";
// The next backup is made complete under this name before it replaces
// backup.cfg, so there is a backup at every moment of the save.
constexpr const char* backupTempName = "backup.tmp";
// The new file beside a linked cv.cfg's target. One fixed name, so a run
// that was killed leaves one file that the next run clears, not one each.
constexpr const char* linkedNewName = "/.cv.cfg.new";

// The file the load read, through the link. The save replaces this file and
// only while it is as it was read.
struct LoadedFile {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    mode_t mode = 0644;

    void remember(const struct stat& st) {
        known = true;
        device = st.st_dev;
        inode = st.st_ino;
        size = st.st_size;
        modified = st.st_mtim;
        mode = st.st_mode & 07777;
    }
    // True when st is the file read, still as it was read.
    bool isUnchanged(const struct stat& st) const {
        return known && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode &&
               st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
               st.st_mtim.tv_nsec == modified.tv_nsec;
    }
};
LoadedFile loadedFile;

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
    void own(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }
    void remove() {
        if (!path_.empty()) unlink(path_.c_str());
        path_.clear();
    }

  private:
    std::string path_;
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

std::string reason(const std::string& what, int error) {
    return what + " (" + std::strerror(error) + ")";
}

// Makes room for a new file at path: whatever is there goes, unless it is a
// directory. A name that cannot be looked at is said with its own error, not
// as the "File exists" the create would meet.
std::optional<std::string> clearName(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(reason(path, errno));
    if (S_ISDIR(st.st_mode)) return path + " is a directory";
    if (unlink(path.c_str()) != 0) return reason(path, errno);
    return std::nullopt;
}

// The same in a directory where other users' files may be: only a regular
// file of this user's own goes.
std::optional<std::string> clearOwnLeftover(const std::string& path, const std::string& said) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(reason(said, errno));
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return reason(said, EEXIST);
    if (unlink(path.c_str()) != 0) return reason(said, errno);
    return std::nullopt;
}

// Fills the newly created file fd, named path, gives it its mode and flushes
// it to disk; written, if given, holds on to it.
std::optional<std::string> fillFile(int fd, const std::string& path, std::string_view bytes,
                                    mode_t mode, WrittenFile* written) {
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (ok && fchmod(fd, mode) != 0) ok = false, error = errno;
    if (ok && fsync(fd) != 0) ok = false, error = errno;
    if (ok && written && !written->hold(fd)) ok = false, error = errno;
    if (close(fd) != 0 && ok) ok = false, error = errno;
    if (!ok) return reason(path, error);
    return std::nullopt;
}

// said is how an alert names path.
std::optional<std::string> createAndFill(TemporaryFile& file, const std::string& path,
                                         std::string_view bytes, mode_t mode, WrittenFile* written,
                                         const std::string& said) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return reason(said, errno);
    file.own(path);
    return fillFile(fd, said, bytes, mode, written);
}

// Writes bytes to a fresh file at path, owned by file until it is put in place.
std::optional<std::string> writeFreshFile(TemporaryFile& file, const std::string& path,
                                          std::string_view bytes, mode_t mode,
                                          WrittenFile* written = nullptr) {
    if (auto error = clearName(path)) return error;
    return createAndFill(file, path, bytes, mode, written, path);
}

// The same under the save's own name in directory, where another user's
// files may be.
std::optional<std::string> writeFreshFileIn(TemporaryFile& file, const std::string& directory,
                                            std::string_view bytes, mode_t mode,
                                            WrittenFile* written) {
    // Said by its name alone: the directory's whole path would not fit.
    const std::string said = std::string("the link's ") + (linkedNewName + 1);
    const std::string path = directory + linkedNewName;
    auto error = clearOwnLeftover(path, said);
    if (!error) error = createAndFill(file, path, bytes, mode, written, said);
    return error;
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

void syncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// What cv.cfg names now. A cv.cfg that is a symbolic link keeps being one:
// the file it names is the one replaced.
struct SaveTarget {
    bool link = false;
    std::string path;  // the file replaced
    struct stat st {};
};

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
    return loadedFile.isUnchanged(target.st) ? Lookup::found : Lookup::changed;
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

// Makes backup.tmp hold the file as loaded: a hard link to it where that
// is the user's own file on this file system, a copy otherwise (another
// user's file: a link to it would be a name this user cannot remove, and
// would block every later save). Empty reason and false changed when done.
std::optional<std::string> makeBackup(TemporaryFile& file, const SaveTarget& target,
                                      bool& changed) {
    if (auto error = clearName(backupTempName)) return error;
    struct stat st {};
    if (target.st.st_uid == geteuid() &&
        linkat(AT_FDCWD, target.path.c_str(), AT_FDCWD, backupTempName, 0) == 0) {
        file.own(backupTempName);
        const bool gone = lstat(backupTempName, &st) != 0;
        if (gone && errno != ENOENT) return reason(backupTempName, errno);
        changed = gone || !loadedFile.isUnchanged(st);
        return std::nullopt;
    }
    const FileDescriptor fd(
        open(target.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return reason(configName, errno);
    if (fstat(fd.get(), &st) != 0) return reason(configName, errno);
    changed = !loadedFile.isUnchanged(st);
    if (changed) return std::nullopt;
    const auto bytes = readWholeFile(fd.get(), static_cast<std::size_t>(st.st_size));
    if (!bytes) return reason(configName, errno);
    return writeFreshFile(file, backupTempName, *bytes, st.st_mode & 07777);
}

// Nothing is overwritten: the run's version is kept in new.cfg, and the
// alert says why and where it is.
std::string keepRunVersion(std::string_view bytes, const std::string& intro,
                           const std::string& kept = "your edits are in new.cfg") {
    TemporaryFile file;
    if (auto error = writeFreshFile(file, newName, bytes, loadedFile.mode)) return intro + *error;
    file.keep();
    syncDirectory(".");
    return intro + kept;
}

constexpr const char* changedMeanwhile = "cv.cfg was changed while Varnoset ran, not saved: ";

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
}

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

void rememberLoadedFile(const struct stat& st) {
    loadedFile.remember(st);
}

void forgetLoadedFile() {
    loadedFile = LoadedFile{};
}

std::optional<std::string> replaceConfigFile(std::string_view bytes) {
    const std::string notSaved = "Not saved, cv.cfg kept: ";
    SaveTarget target;
    switch (findLoadedFile(target)) {
        case Lookup::changed:
            return keepRunVersion(bytes, changedMeanwhile);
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
    if (!mayReplace(target.st)) return keepRunVersion(bytes, "cv.cfg is read-only, not saved: ");

    // The new file is written beside the file it replaces, so that the
    // rename is one atomic step on that file system.
    const mode_t mode = target.st.st_mode & 07777;
    TemporaryFile written;
    WrittenFile identity;
    if (auto error = target.link ? writeFreshFileIn(written, directory, bytes, mode, &identity)
                                 : writeFreshFile(written, newName, bytes, mode, &identity))
        return notSaved + *error;
    TemporaryFile backup;
    bool changed = false;
    if (auto error = makeBackup(backup, target, changed)) return notSaved + *error;
    if (changed) {
        written.remove();
        return keepRunVersion(bytes, changedMeanwhile);
    }
    if (rename(written.path().c_str(), target.path.c_str()) != 0) {
        const std::string failed = reason(configName, errno) + ", not saved: ";
        written.remove();
        return keepRunVersion(bytes, failed);
    }
    // Whatever the name held when it was renamed is no longer ours to remove.
    written.keep();
    // backup.tmp is now the one copy of the file as loaded: it stays.
    backup.keep();
    if (!here) syncDirectory(directory);
    // Another user who could write the directory may have put a file of
    // their own under the written file's name just before the rename.
    // Either way the loaded file stays in backup.tmp, and the edits go to
    // new.cfg again: which of them cv.cfg holds is not known.
    // Nothing is allocated on the way to the backup's rotation: memory that
    // runs out here would leave backup.tmp beside a saved cv.cfg.
    constexpr const char* bothKept = "edits in new.cfg, old file in backup.tmp";
    const bool looked = stat(target.path.c_str(), &st) == 0;
    if (!looked && errno != ENOENT)
        return keepRunVersion(bytes, "Unchecked " + reason(configName, errno) + ": ", bothKept);
    if (!looked || !identity.isFile(st))
        return keepRunVersion(bytes, "Another file took cv.cfg's place: ", bothKept);
    loadedFile.remember(st);
    // Only now does the older backup go: until cv.cfg was replaced it was
    // the one a failed save leaves.
    const bool rotated = rename(backupTempName, backupName) == 0;
    const int rotateError = errno;
    syncDirectory(".");  // both renames, where cv.cfg is here too
    if (!rotated)
        return "Saved, but the backup is backup.tmp, not backup.cfg (" +
               std::string(std::strerror(rotateError)) + ")";
    return std::nullopt;
}
