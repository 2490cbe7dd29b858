// The save on Windows: the run's version written to new.cfg and flushed, the
// file as loaded copied to backup.tmp, cv.cfg replaced in one step
// (MoveFileExW, write-through), and only then backup.tmp made backup.cfg.
// A file another program holds open is waited for a moment, as a virus
// scanner holds a file it reads; held longer, cv.cfg is said to be in use.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/save_text.h"
#include "config/store_state.h"
#include "config/windows_files.h"
#include "console/end_hold.h"

WindowsFileCalls windowsFileCalls;

namespace {

constexpr const char* newName = "new.cfg";
constexpr const char* backupName = "backup.cfg";
// The next backup is made complete under this name before it replaces
// backup.cfg, so there is a backup at every moment of the save.
constexpr const char* backupTempName = "backup.tmp";
// The same for the wide API: from the replace of cv.cfg to the backup's
// rotation nothing may be allocated, as memory that ran out there would
// leave backup.tmp beside a saved cv.cfg.
constexpr const wchar_t* configWide = L"cv.cfg";
constexpr const wchar_t* backupWide = L"backup.cfg";
constexpr const wchar_t* backupTempWide = L"backup.tmp";

constexpr const char* notSaved = "Not saved, cv.cfg kept: ";
constexpr const char* changedMeanwhile = "cv.cfg was changed while Varnoset ran, not saved: ";
constexpr const char* inUse = "cv.cfg is in use by another program, not saved: ";

// A lock of the kind a virus scanner takes is over within about a second.
constexpr int lockTries = 8;
constexpr DWORD lockPause = 125;

bool isLocked(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Calls attempt until it succeeds, or fails otherwise than by again(error),
// or the lock has lasted too long; the last error is the attempt's.
template <typename Attempt, typename Again>
bool retried(Attempt attempt, Again again) {
    for (int i = 1;; ++i) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        if (!again(error) || i == lockTries) {
            SetLastError(error);
            return false;
        }
        windowsFileCalls.sleep(lockPause);
    }
}

HANDLE openConfigRetried() {
    HANDLE handle = INVALID_HANDLE_VALUE;
    retried(
        [&] {
            handle = openForReading(configWide);
            return handle != INVALID_HANDLE_VALUE;
        },
        isLocked);
    return handle;
}

// Another program has cv.cfg open without letting it be deleted: a replace
// is then refused, as a sharing violation or as access denied.
bool heldWithoutDelete() {
    const Handle probe(windowsFileCalls.createFile(
        configWide, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr));
    return !probe.valid() && isLocked(GetLastError());
}

// What a file's information says of it, in the loaded file's terms.
LoadedFile describe(const BY_HANDLE_FILE_INFORMATION& info) {
    LoadedFile file;
    file.known = true;
    file.device = info.dwVolumeSerialNumber;
    file.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    file.size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                          info.nFileSizeLow);
    splitFileTime(info.ftLastWriteTime, file.modifiedSeconds, file.modifiedNanoseconds);
    file.mode = info.dwFileAttributes;
    return file;
}

bool isLoadedFile(const BY_HANDLE_FILE_INFORMATION& info) {
    const LoadedFile& loaded = storeState.loadedFile;
    const LoadedFile now = describe(info);
    return loaded.known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           now.device == loaded.device && now.index == loaded.index && now.size == loaded.size &&
           now.modifiedSeconds == loaded.modifiedSeconds &&
           now.modifiedNanoseconds == loaded.modifiedNanoseconds;
}

// The whole of an open file, but never more than limit bytes: a file that
// goes on past it fails with EFBIG.
std::optional<std::string> readWhole(HANDLE file, std::size_t limit) {
    std::string bytes;
    char chunk[65536];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            errno = lastErrno();
            return std::nullopt;
        }
        if (got == 0) return bytes;
        if (got > limit - bytes.size()) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.append(chunk, got);
    }
}

// A file the save creates under a temporary name: removed again however the
// save ends (an exception included) unless it was kept. The name is held
// wide, so that the removal allocates nothing.
class TemporaryFile {
  public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void own(std::wstring name) { name_ = std::move(name); }
    void keep() { name_.clear(); }
    // The error when the file could not be removed, 0 when it is gone.
    int remove() {
        int error = 0;
        if (!name_.empty() && !DeleteFileW(name_.c_str()) && !isMissing(GetLastError()))
            error = lastErrno();
        name_.clear();
        return error;
    }

  private:
    std::wstring name_;
};

// Creates name (never over an existing file), writes bytes and flushes them
// to disk before it is closed; identity, if given, is the file's.
std::optional<std::string> createAndFill(TemporaryFile& file, const std::string& name,
                                         std::string_view bytes,
                                         BY_HANDLE_FILE_INFORMATION* identity = nullptr) {
    std::wstring wide = wideName(name);
    Handle handle(windowsFileCalls.createFile(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return reason(name, lastErrno());
    file.own(std::move(wide));
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (!windowsFileCalls.writeFile(handle.get(), bytes.data(), chunk, &written, nullptr))
            return reason(name, lastErrno());
        if (written == 0) return reason(name, ENOSPC);
        bytes.remove_prefix(written);
    }
    if (!windowsFileCalls.flushFileBuffers(handle.get())) return reason(name, lastErrno());
    if (identity && !GetFileInformationByHandle(handle.get(), identity))
        return reason(name, lastErrno());
    if (!handle.close()) return reason(name, lastErrno());
    return std::nullopt;
}

// Makes room for a file of the save's own, left by a run that was killed:
// anything but a file is named and the save refused.
std::optional<std::string> clearLeftover(const wchar_t* name, const std::string& said) {
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return isMissing(error) ? std::nullopt : std::optional(reason(said, errnoOf(error)));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return said + " is a directory";
    if (!DeleteFileW(name)) return reason(said, lastErrno());
    return std::nullopt;
}

// The name this run's edits are kept under: new.cfg, or, when that holds
// an earlier run's edits, the first free one of new1.cfg to new9.cfg.
std::optional<std::string> findEditsName(std::string& name) {
    for (int i = 0; i < editsNameCount; ++i) {
        name = editsName(i);
        const DWORD attributes = GetFileAttributesW(wideName(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            return isMissing(error) ? std::nullopt : std::optional(reason(name, errnoOf(error)));
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return name + " is a directory";
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return reason(name, EEXIST);
    }
    return std::string("new.cfg to new9.cfg hold earlier edits: move them away");
}

std::optional<std::string> writeEdits(std::string_view bytes, const std::string& name) {
    TemporaryFile file;
    if (auto error = createAndFill(file, name, bytes)) return error;
    file.keep();
    return std::nullopt;
}

// Replaces to with from in one step, through to the disk. A file open
// elsewhere without delete sharing refuses it as a sharing violation or as
// access denied: both are waited out for a moment.
bool moveOver(const wchar_t* from, const wchar_t* to) {
    return retried(
        [&] {
            return windowsFileCalls.moveFileEx(
                       from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        [](DWORD error) { return isLocked(error) || error == ERROR_ACCESS_DENIED; });
}

// A symbolic link (or a junction) would be replaced by a plain file, the
// file it names left as it was. Other reparse points, such as a cloud
// file's placeholder, are the file itself.
bool isLink(const wchar_t* name) {
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW(name, &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
            found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The older backup goes even where it was made read-only, as it does where
// the directory's entries, not the file's mode, decide.
bool rotateBackup() {
    const DWORD attributes = GetFileAttributesW(backupWide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(backupWide, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    return moveOver(backupTempWide, backupWide);
}

std::optional<std::string> save(std::string_view bytes) {
    std::string edits;
    if (auto error = findEditsName(edits)) return notSaved + *error;
    const auto keepEdits = [&](const std::string& intro) {
        if (auto error = writeEdits(bytes, edits)) return intro + *error;
        return intro + "your edits are in " + edits;
    };
    if (isLink(configWide)) return keepEdits("cv.cfg is a link, not saved: ");
    // cv.cfg looked at, and read for the backup, through one handle.
    std::string loaded;
    {
        Handle config(openConfigRetried());
        if (!config.valid()) {
            const DWORD error = GetLastError();
            if (isMissing(error)) return keepEdits(changedMeanwhile);
            if (isLocked(error)) return keepEdits(inUse);
            return notSaved + reason(configName, errnoOf(error));
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(config.get(), &info))
            return notSaved + reason(configName, lastErrno());
        if (!isLoadedFile(info)) return keepEdits(changedMeanwhile);
        const DWORD backupAttributes = GetFileAttributesW(backupWide);
        if (backupAttributes != INVALID_FILE_ATTRIBUTES &&
            (backupAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return notSaved + std::string(backupName) + " is a directory";
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            return keepEdits("cv.cfg is read-only, not saved: ");
        auto read = readWhole(config.get(), static_cast<std::size_t>(storeState.loadedFile.size));
        if (!read) return notSaved + reason(configName, errno);
        loaded = std::move(*read);
    }

    TemporaryFile written;
    TemporaryFile backup;
    BY_HANDLE_FILE_INFORMATION identity{};
    if (auto error = createAndFill(written, edits, bytes, &identity)) return notSaved + *error;
    // The written file is whole and on disk by now: where the backup or the
    // replace fails, it stays as the run's version.
    const std::string kept = "your edits are in " + edits;
    if (auto error = clearLeftover(backupTempWide, backupTempName)) {
        written.keep();
        return notSaved + *error + "; " + kept;
    }
    if (auto error = createAndFill(backup, backupTempName, loaded)) {
        written.keep();
        return notSaved + *error + "; " + kept;
    }
    const std::wstring editsWide = wideName(edits);
    if (!moveOver(editsWide.c_str(), configWide)) {
        const DWORD error = GetLastError();
        written.keep();
        // The lock may have been on the written file instead: in use is said
        // only of a cv.cfg another program holds.
        if ((isLocked(error) || error == ERROR_ACCESS_DENIED) && heldWithoutDelete())
            return inUse + kept;
        return reason(configName, errnoOf(error)) + ", not saved: " + kept;
    }
    written.keep();
    // backup.tmp is now the one copy of the file as loaded: it stays.
    backup.keep();
    // Another program may have put a file of its own at cv.cfg just after
    // the replace: the loaded file stays in backup.tmp and the edits go to
    // new.cfg again, as which of them cv.cfg holds is not known.
    BY_HANDLE_FILE_INFORMATION now{};
    DWORD lookError = 0;
    {
        // Without access to the data: a reader's lock is no hindrance.
        const Handle config(openForReading(configWide, FILE_READ_ATTRIBUTES));
        if (!config.valid() || !GetFileInformationByHandle(config.get(), &now))
            lookError = GetLastError();
    }
    if (lookError || !sameFile(now, identity)) {
        const bool failed = writeEdits(bytes, edits).has_value();
        if (!lookError || isMissing(lookError)) {
            const std::string intro = "Another file took cv.cfg's place";
            if (failed) return intro + "; edits lost; old file in backup.tmp";
            return intro + ": edits in " + edits + ", old file in backup.tmp";
        }
        const std::string unchecked = "Unchecked " + reason(configName, errnoOf(lookError));
        if (failed) return unchecked + " should hold your edits; old file only in backup.tmp";
        return unchecked + ": edits in " + edits + ", old file in backup.tmp";
    }
    storeState.loadedFile = describe(now);
    // Only now does the older backup go: until cv.cfg was replaced it was
    // the one a failed save leaves.
    const bool rotated = rotateBackup();
    const int rotateError = lastErrno();
    SaveNotes notes;
    if (!rotated) notes.add(reason("the new backup stays in backup.tmp", rotateError));
    return notes.alert(edits != newName);
}

}  // namespace

ConfigFileRead readConfigFile(std::size_t limit) {
    ConfigFileRead read;
    using Result = ConfigFileRead::Result;
    const auto failed = [&read](Result result, int error) {
        read.result = result;
        read.error = error;
        return read;
    };
    // Looked at before it is opened: a directory is no configuration.
    const DWORD attributes = GetFileAttributesW(configWide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return failed(isMissing(error) ? Result::missing : Result::failed, errnoOf(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failed(Result::notRegular, 0);
    const Handle file(openForReading(configWide));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        return failed(isMissing(error) ? Result::missing : Result::failed, errnoOf(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failed(Result::notRegular, 0);
    const LoadedFile found = describe(info);
    if (static_cast<std::uint64_t>(found.size) > limit) return failed(Result::tooLarge, EFBIG);
    auto bytes = readWhole(file.get(), limit);
    if (!bytes) return failed(errno == EFBIG ? Result::tooLarge : Result::failed, errno);
    read.result = Result::read;
    read.bytes = std::move(*bytes);
    storeState.loadedFile = found;
    return read;
}

// Ctrl-C, Ctrl-Break and the window's close come to the console backend's
// handler on a thread of its own: it waits for the save to end.
UninterruptedSave::UninterruptedSave() {
    holdOffEnd();
}

UninterruptedSave::~UninterruptedSave() {
    allowEnd();
}

// The Windows C library's words, but where they differ from Linux's for an
// error the save reports.
const char* systemErrorText(int error) {
    switch (error) {
        case EBUSY:
            return "Device or resource busy";
        case ENOMEM:
            return "Cannot allocate memory";
        default:
            return std::strerror(error);
    }
}

std::optional<std::string> replaceConfigFile(std::string_view bytes) {
    auto alert = save(bytes);
    if (!alert) return std::nullopt;
    return fitted(*alert);
}
