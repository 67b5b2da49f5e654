// The real platform on Windows: the system's own calls.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CpuSignature.h"
#include "platform/Platform.h"

namespace {

std::string VolumeOf(const std::string &path);

// The new file beside the target; deleted unless Commit moved it there.
class CWinFile : public CWritableFile {
 public:
  // Takes over an open handle and the file temp names. path is the full name Commit moves to,
  // while target is only reported in errors.
  CWinFile(HANDLE handle, const std::string &temp, const std::string &path,
           const std::string &target)
      : m_Handle(handle), m_Temp(temp), m_Path(path), m_Target(target) {}
  ~CWinFile() override {
    // The handle goes first: NewTempFileFor opened the file without sharing, so Windows would
    // refuse to delete it while it is open.
    if (m_Handle != INVALID_HANDLE_VALUE) CloseHandle(m_Handle);
    if (!m_Committed) DeleteFileA(m_Temp.c_str());
  }

  // A write that succeeds but stores fewer bytes than asked counts as a full disk, so OK means
  // that all of length was written.
  CStatus Write(const void *data, uint32_t length, uint32_t *written) override {
    DWORD done = 0;
    BOOL ok = WriteFile(m_Handle, data, length, &done, nullptr);
    *written = done;
    if (ok && done == length) return CStatus::OK();
    return CStatus::FileError(m_Target, ok ? ERROR_DISK_FULL : static_cast<int>(GetLastError()));
  }

  CStatus Sync() override {
    if (FlushFileBuffers(m_Handle)) return CStatus::OK();
    return CStatus::FileError(m_Target, static_cast<int>(GetLastError()));
  }

  // A second call does nothing and returns OK. The member is cleared before CloseHandle, so that
  // the destructor does not close the same handle again, even after a failure here.
  CStatus Close() override {
    if (m_Handle == INVALID_HANDLE_VALUE) return CStatus::OK();
    HANDLE handle = m_Handle;
    m_Handle = INVALID_HANDLE_VALUE;
    if (CloseHandle(handle)) return CStatus::OK();
    return CStatus::FileError(m_Target, static_cast<int>(GetLastError()));
  }

  // Call Close first: the file is open without sharing, and the move fails while the handle lives.
  // After a failed move m_Committed stays false, so the destructor deletes the temporary file and
  // the target keeps its old content.
  CStatus Commit() override {
    DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    // Copying is allowed only where the target lies on another volume.
    if (VolumeOf(m_Temp) != VolumeOf(m_Path)) flags |= MOVEFILE_COPY_ALLOWED;
    if (!MoveFileExA(m_Temp.c_str(), m_Path.c_str(), flags))
      return CStatus::FileError(m_Target, static_cast<int>(GetLastError()));
    m_Committed = true;
    return CStatus::OK();
  }

 private:
  HANDLE m_Handle;
  std::string m_Temp, m_Path, m_Target;
  bool m_Committed = false;
};

// The full path of name: drive-relative names such as C:x.si and relative
// names resolved against the current folders, as CreateFileA would.
CStatus FullPath(const char *name, std::string *full) {
  char buffer[MAX_PATH];
  char *part = nullptr;
  // On success the result is the length without the terminating zero; for a buffer that is too
  // small it is the size needed, zero included. With 260 bytes, a path of 259 characters gives 259
  // and fits, and one of 260 gives 261 and is refused.
  DWORD n = GetFullPathNameA(name, sizeof buffer, buffer, &part);
  if (n == 0 || n >= sizeof buffer)
    return CStatus::FileError(
        name, n == 0 ? static_cast<int>(GetLastError()) : ERROR_FILENAME_EXCED_RANGE);
  full->assign(buffer, n);
  return CStatus::OK();
}

// The root of the volume that holds path, or an empty string on failure. Two failures compare
// equal in Commit, which then does not allow copying.
std::string VolumeOf(const std::string &path) {
  char volume[MAX_PATH];
  if (!GetVolumePathNameA(path.c_str(), volume, sizeof volume)) return std::string();
  return volume;
}

HANDLE StandardHandle(int stream) {
  return GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

// The system, baseboard and chassis strings of the firmware's SMBIOS tables.
void ReadFirmware(CMachineReadings *readings) {
  const DWORD kRsmb = 0x52534D42;  // 'RSMB'
  // Asked without a buffer, the call returns the size it needs, or 0 on failure, which the check
  // below turns away along with anything above 16 MiB.
  UINT size = ::GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
  const UINT kHeader = 8;  // RawSMBIOSData before its table: four bytes, then the length
  if (size <= kHeader || size > (16u << 20)) return;
  std::vector<unsigned char> data(size);
  // A different size means that the call failed or the table changed in between; the readings then
  // stay as they were.
  if (::GetSystemFirmwareTable(kRsmb, 0, data.data(), size) != size) return;
  uint32_t length = 0;
  std::memcpy(&length, data.data() + 4, 4);
  CFirmwareIdentity &firmware = readings->Firmware;
  // The length the header states is capped by what was really received: with size 108 and a stated
  // length of 200, only the 100 bytes after the header are parsed.
  if (!ReadSmbiosIdentity(data.data() + kHeader, std::min<size_t>(length, size - kHeader),
                          &firmware))
    return;
  readings->FirmwareSources.emplace_back(
      "GetSystemFirmwareTable RSMB",
      "manufacturer " + firmware.Vendor + ", product " + firmware.Product);
}

class CWinPlatform : public CPlatform {
 public:
  uint32_t GetWindowsDirectoryA(char *buffer, uint32_t size) override {
    return ::GetWindowsDirectoryA(buffer, size);
  }

  bool GetVolumeInformationA(const char *root, uint32_t *serial, CValueSource *source) override {
    DWORD number = 0;
    bool ok = ::GetVolumeInformationA(root, nullptr, 0, &number, nullptr, nullptr, nullptr, 0) != 0;
    if (source != nullptr)
      source->Set("GetVolumeInformationA", root, ok ? ValueStable : ValueAbsent);
    // On failure *serial is left untouched, though source already records the absent value.
    if (!ok) return false;
    *serial = number;
    return true;
  }

  bool GetVersionExA(OSVersionInfo *info) override {
    // The results are copied back as one block below, which needs both structures to have the same
    // size.
    static_assert(sizeof(OSVERSIONINFOA) == sizeof(OSVersionInfo), "same layout");
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    // The caller must fill in this size beforehand, since the system checks it and fails the call
    // for one it does not know.
    version.dwOSVersionInfoSize = info->dwOSVersionInfoSize;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL ok = ::GetVersionExA(&version);
#pragma GCC diagnostic pop
    std::memcpy(info, &version, sizeof version);
    return ok != 0;
  }

  // Windows' own settings, not the POSIX variables that a shell from
  // elsewhere (MSYS, Cygwin) may have set.
  void ReadUserLanguage(CLanguageReading *reading) override {
    const char *value = EnvironmentVariable("VELMORA_LANGUAGE");
    reading->Override = value != nullptr ? value : "";
    reading->UiLanguage = GetUserDefaultUILanguage();
    // Keeps the low 16 bits, which hold the language, and drops the sort order: 0x00010407 becomes
    // 0x0407.
    reading->RegionalFormat = LANGIDFROMLCID(GetUserDefaultLCID());
  }

  void ReadMachine(CMachineReadings *readings) override {
    ReadCpuid(&readings->Cpuid);
    ReadFirmware(readings);
    // Windows 10 1709 and later; older systems run on x86 processors only.
    typedef BOOL(WINAPI * IsWow64Process2Call)(HANDLE, USHORT *, USHORT *);
    // Looked up at run time, because an import of the function would keep the program from
    // starting on systems that lack it. Where it is missing or fails, NativeMachine keeps its
    // earlier value.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    IsWow64Process2Call call =
        kernel != nullptr ? reinterpret_cast<IsWow64Process2Call>(reinterpret_cast<void (*)()>(
                                ::GetProcAddress(kernel, "IsWow64Process2")))
                          : nullptr;
    USHORT process = 0, native = 0;
    if (call != nullptr && call(::GetCurrentProcess(), &process, &native))
      readings->NativeMachine = native;
  }

  void GetSystemInfo(SystemInfo *info, CValueSource *source) override {
    if (source != nullptr) source->Set("GetSystemInfo", "", ValueStable);
    SYSTEM_INFO system;
    std::memset(&system, 0, sizeof system);
    ::GetSystemInfo(&system);
    info->dwProcessorType = system.dwProcessorType;
    info->wProcessorLevel = system.wProcessorLevel;
    info->wProcessorRevision = system.wProcessorRevision;
  }

  // Checks that an existing target is a writable disk file, then creates an empty file in the same
  // folder, so that Commit can usually rename instead of copy. On success the caller owns *file;
  // on failure it is null.
  CStatus NewTempFileFor(const char *target, std::string *tempName, CWritableFile **file) override {
    *file = nullptr;
    std::string path;
    CStatus status = FullPath(target, &path);
    if (!status.IsOk()) return status;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A target that does not exist yet skips these checks; a fault of its folder shows when the
    // temporary file is created.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return CStatus::FileError(target, CStatus::NotRegularFile);
      // Whoever could not open the file for writing may not replace it.
      HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe == INVALID_HANDLE_VALUE)
        return CStatus::FileError(target, static_cast<int>(GetLastError()));
      // Opening a device can succeed as well, so the type of the handle is tested and not only the
      // attributes.
      DWORD type = GetFileType(probe);
      CloseHandle(probe);
      if (type != FILE_TYPE_DISK) return CStatus::FileError(target, CStatus::NotRegularFile);
    }
    // The separator is left out because the name below begins with one: C:\x.si gives the folder
    // C: and then C:\~v followed by the rest.
    std::string folder = path.substr(0, path.find_last_of("\\/"));
    // A short name, so that the temporary path fits wherever the target does.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
      char name[16];
      // The counter gives each attempt another name, and the multiplier spreads neighbouring
      // process ids apart. The mask leaves six hexadecimal digits: process 4 at its first attempt
      // gives DDE6C5. The name takes 13 characters and a zero, within the 16 bytes.
      unsigned stamp = (GetCurrentProcessId() * 2654435761u + ++counter) & 0xFFFFFF;
      std::snprintf(name, sizeof name, "\\~v%06X.tmp", stamp);
      std::string candidate = folder + name;
      // CREATE_NEW fails if the name exists, so a file of someone else is never overwritten, even
      // when two processes arrive at the same stamp.
      HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        // Once it has an owner, the new file goes on any failure, a want of
        // memory included.
        CWinFile *owner = nullptr;
        try {
          owner = new CWinFile(handle, candidate, path, target);
          *tempName = candidate;
        } catch (...) {
          // If copying the name threw, the owner exists and its destructor closes and deletes. If
          // creating the owner threw, nothing holds the handle yet, so both are done by hand.
          if (owner != nullptr) {
            delete owner;
          } else {
            CloseHandle(handle);
            DeleteFileA(candidate.c_str());
          }
          throw;
        }
        *file = owner;
        return CStatus::OK();
      }
      DWORD code = GetLastError();
      // Only a name already taken is worth another attempt; other errors would come back each
      // time.
      if (code != ERROR_FILE_EXISTS) return CStatus::FileError(target, static_cast<int>(code));
    }
    return CStatus::FileError(target, ERROR_FILE_EXISTS);
  }

  bool IsConsole(int stream) override {
    DWORD mode = 0;
    // The call fails for files and pipes, so redirected output does not count as a console.
    return GetConsoleMode(StandardHandle(stream), &mode) != 0;
  }

  void WriteConsole(int stream, const std::string &utf8) override {
    HANDLE console = StandardHandle(stream);
    int length = static_cast<int>(utf8.size());
    // The first call only counts the UTF-16 units; empty text gives 0 and nothing is written.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, &wide[0], n);
    // A console takes at most some thousands of characters at a time.
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0, chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
      // Stopping at zero written keeps the loop from running forever, as at would no longer
      // advance.
      if (!WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0)
        return;
      at += written;
    }
  }

  int StreamDescriptor(const char *target) override {
    // Only "-" names a stream, standard output; -1 tells the caller that target is not one.
    return std::strcmp(target, "-") == 0 ? 1 : -1;
  }

  CStatus WriteStream(int descriptor, const char *target, const void *data,
                      uint32_t length) override {
    HANDLE out = GetStdHandle(descriptor == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    const char *p = static_cast<const char *>(data);
    // A pipe may take part of the data, so the rest is offered again until nothing is left.
    while (length > 0) {
      DWORD done = 0;
      if (!WriteFile(out, p, length, &done, nullptr) || done == 0) {
        DWORD code = GetLastError();
        return CStatus::FileError(target, static_cast<int>(code == 0 ? ERROR_DISK_FULL : code));
      }
      p += done;
      length -= done;
    }
    return CStatus::OK();
  }

  // A null name reads standard input, shown as "-" in errors. Reading stops at limit bytes without
  // an error, so a longer input comes back cut; after a read error, bytes keeps what came before
  // it.
  CStatus ReadFile(const char *name, uint32_t limit, std::string *bytes) override {
    std::string path = name != nullptr ? name : "-";
    HANDLE in = name == nullptr ? GetStdHandle(STD_INPUT_HANDLE)
                                : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, but GetStdHandle returns null when the
    // process has no such stream and sets no error code, hence the fixed one.
    if (in == INVALID_HANDLE_VALUE || in == nullptr)
      return CStatus::FileError(
          path, in == nullptr ? ERROR_INVALID_HANDLE : static_cast<int>(GetLastError()));
    bytes->clear();
    char buffer[65536];
    CStatus status;
    while (bytes->size() < limit) {
      // The last request shrinks to what limit still allows: for 70000 it asks for 65536 bytes
      // and, if all come, then 4464.
      DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof buffer, limit - bytes->size()));
      DWORD got = 0;
      if (!::ReadFile(in, buffer, want, &got, nullptr)) {
        // A pipe whose writer closed is the end of the text.
        if (GetLastError() != ERROR_BROKEN_PIPE)
          status = CStatus::FileError(path, static_cast<int>(GetLastError()));
        break;
      }
      if (got == 0) break;
      bytes->append(buffer, got);
    }
    // Standard input belongs to the process and stays open.
    if (name != nullptr) CloseHandle(in);
    return status;
  }
};

}  // namespace

// Built at the first call and shared by all callers, who must not delete it.
CPlatform *CPlatform::Default() {
  static CWinPlatform platform;
  return &platform;
}

// Windows writes no core file of its own; a crash report is the user's choice.
void ProtectProcessMemory() {}

// Both copies: the C runtime's and the process's own block.
void RemoveEnvironmentVariable(const char *name) {
  std::string unset = std::string(name) + "=";
  // For the C runtime, a name with nothing after the equals sign means removal, not an empty
  // value.
  _putenv(unset.c_str());
  SetEnvironmentVariableA(name, nullptr);
}
