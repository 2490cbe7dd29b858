#include "config/platform_files.h"
#include "config/windows_files.h"

FileMark fileMarkOf(const char* name) {
    const Handle file(openForReading(wideName(name).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return {};
    FileMark mark{true, info.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    // The change time moves with every write and rename; the last-write time
    // where the file system keeps no change time.
    FILETIME changed = info.ftLastWriteTime;
    if (GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
        basic.ChangeTime.QuadPart != 0) {
        changed.dwLowDateTime = basic.ChangeTime.LowPart;
        changed.dwHighDateTime = static_cast<DWORD>(basic.ChangeTime.HighPart);
    }
    splitFileTime(changed, mark.changedSeconds, mark.changedNanoseconds);
    return mark;
}

std::string currentDirectoryName() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(size, L'\0');
    const DWORD got = size ? GetCurrentDirectoryW(size, directory.data()) : 0;
    if (got == 0 || got >= size) return ".";
    directory.resize(got);
    return utf8Name(directory);
}

std::string pathInCurrentDirectory(const std::string& name) {
    const std::string directory = currentDirectoryName();
    return directory + (directory.ends_with('\\') ? "" : "\\") + name;
}

long long regularFileSize(const char* name, bool& readOnly) {
    const Handle file(openForReading(wideName(name).c_str()));
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !GetFileSizeEx(file.get(), &size))
        return -1;
    readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return size.QuadPart;
}

bool removeWritableFile(const char* name, bool readOnly) {
    const DWORD attributes = GetFileAttributesW(wideName(name).c_str());
    if (readOnly || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return false;
    return DeleteFileW(wideName(name).c_str()) != 0;
}
