#ifdef _WIN32

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/Platform.h"

namespace {

std::wstring Widen(const char* text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  wide.resize(static_cast<std::size_t>(size) - 1);
  return wide;
}

std::string Narrow(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), static_cast<int>(text.size())); }

// The full path of a wide name; empty when the system cannot make one.
std::wstring FullWidePath(const std::wstring& name) {
  DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  return full;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// Where the last part of a name starts (after its last '\\', '/' or drive
// colon).
std::size_t LastPartStart(const std::wstring& name) {
  const std::size_t separator = name.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

// Whether Windows takes a file name (one part of a path) for a device
// wherever it stands: its part before the first dot, trailing blanks aside,
// is CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (also with the
// superscript digits 1, 2, 3), CONIN$ or CONOUT$, in any case: "nul.j" and
// "dir\\aux.j" name devices.
bool IsDeviceName(std::wstring part) {
  part = part.substr(0, part.find(L'.'));
  while (!part.empty() && part.back() == L' ') part.pop_back();
  for (wchar_t& c : part) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  if (part == L"CON" || part == L"PRN" || part == L"AUX" || part == L"NUL" || part == L"CONIN$" || part == L"CONOUT$")
    return true;
  if (part.size() != 4 || (part.compare(0, 3, L"COM") != 0 && part.compare(0, 3, L"LPT") != 0)) return false;
  const wchar_t digit = part[3];
  return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Whether the name is a file whose last part Windows would take for a
// device: any such name but the device's own name typed alone ("NUL",
// "con"), which means the device.
bool IsFileWithDeviceName(const std::wstring& name) {
  const std::size_t start = LastPartStart(name);
  if (!IsDeviceName(name.substr(start))) return false;
  return start > 0 || name.find(L'.') != std::wstring::npos;
}

// The full path of such a file: its folder's full path and its last part,
// which GetFullPathNameW would turn into the device's.
std::wstring FullPathOfDeviceNamed(const std::wstring& name) {
  const std::size_t start = LastPartStart(name);
  std::wstring folder = FullWidePath(start == 0 ? L"." : name.substr(0, start));
  if (folder.empty()) return std::wstring();
  if (folder.back() != L'\\') folder += L'\\';
  return folder + name.substr(start);
}

std::wstring LongForm(const std::wstring& full) {
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The name to open: as typed, unless its full path is too long for the
// classic limit of 260 characters, or its last part is one Windows takes
// for a device ("nul.j"); then the full path in the "\\?\" form, which has
// no such limit and opens the file of that name, never a device.
std::wstring NameToOpen(const std::wstring& name) {
  if (StartsWith(name, L"\\\\?\\")) return name;
  if (IsFileWithDeviceName(name)) {
    std::wstring full = FullPathOfDeviceNamed(name);
    return full.empty() ? name : LongForm(full);
  }
  std::wstring full = FullWidePath(name);
  if (full.size() < MAX_PATH) return name;
  if (StartsWith(full, L"\\\\.\\")) return name;  // a device
  return LongForm(full);
}

void ShowMessageBox(const char* caption, const char* text) {
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(std::wstring(wide[i])));
  LocalFree(wide);
  return arguments;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* OpenFileForReading(const char* name, int& error) {
  // Others may read, write or delete the file meanwhile; a file that another
  // process holds without sharing fails to open with the system's reason. A
  // directory fails too ("Access is denied").
  HANDLE handle = CreateFileW(NameToOpen(Widen(name)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return nullptr;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "rb");
  if (!file) {
    _close(descriptor);
    error = ERROR_TOO_MANY_OPEN_FILES;
  }
  return file;
}

bool RegularFileSize(std::FILE* file, std::uint64_t& size) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER bytes;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &bytes))
    return false;
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

bool ReadFileAt(std::FILE* file, std::uint64_t offset, char* out, std::size_t count, std::size_t& got, int& error) {
  got = 0;
  _doserrno = 0;
  if (offset > static_cast<std::uint64_t>(INT64_MAX) || _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) {
    error = _doserrno ? static_cast<int>(_doserrno) : ERROR_SEEK;
    return false;
  }
  got = std::fread(out, 1, count, file);
  if (std::ferror(file)) {
    error = _doserrno ? static_cast<int>(_doserrno) : ERROR_READ_FAULT;
    std::clearerr(file);
    return false;
  }
  return true;
}

bool IsRegularFile(const char* name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(NameToOpen(Widen(name)).c_str(), GetFileExInfoStandard, &data)) return false;
  return !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

namespace {

bool StampOfHandle(HANDLE handle, TFileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  stamp.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.Modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  stamp.Changed = 0;
  stamp.Device = info.dwVolumeSerialNumber;
  stamp.Inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool StampOfOpenFile(std::FILE* file, TFileStamp& stamp) {
  return StampOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), stamp);
}

TReplaceResult ReplaceFileContent(const char* name, std::string_view bytes, const TFileStamp& stamp, int& error) {
  // By its full path: ReplaceFileW wants one (and the new file goes beside
  // it).
  const std::wstring typed = Widen(name);
  const std::wstring full = IsFileWithDeviceName(typed) ? FullPathOfDeviceNamed(typed) : FullWidePath(typed);
  const std::wstring target = full.empty() ? NameToOpen(typed) : (full.size() < MAX_PATH ? full : LongForm(full));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = static_cast<int>(GetLastError());
    return TReplaceResult::Failed;
  }
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_ACCESS_DENIED;
    return TReplaceResult::Failed;
  }
  // A new file beside it, by a name no other file has.
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + L".vorlane-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) {
      error = static_cast<int>(GetLastError());
      return TReplaceResult::Failed;
    }
  }
  auto fail = [&](DWORD reason) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    DeleteFileW(temporary.c_str());
    error = reason ? static_cast<int>(reason) : ERROR_WRITE_FAULT;
    return TReplaceResult::Failed;
  };
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    if (!WriteFile(handle, bytes.data(), chunk, &wrote, nullptr) || wrote == 0) return fail(GetLastError());
    bytes.remove_prefix(wrote);
  }
  if (!FlushFileBuffers(handle)) return fail(GetLastError());
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  TFileStamp now;
  HANDLE current = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool stamped = StampOfHandle(current, now);
  if (current != INVALID_HANDLE_VALUE) CloseHandle(current);
  if (!stamped || !(now == stamp)) {
    DeleteFileW(temporary.c_str());
    return TReplaceResult::Changed;
  }
  // ReplaceFileW keeps the file's attributes and its access rights.
  if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return fail(GetLastError());
  return TReplaceResult::Replaced;
}

TListResult ListFolder(const std::filesystem::path& folder, std::vector<TFolderEntry>& entries, int& error) {
  entries.clear();
  WIN32_FIND_DATAW found;
  const std::filesystem::path pattern = folder / L"*";
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    // Nothing at all, not even ".": an empty drive's root.
    if (error == ERROR_FILE_NOT_FOUND) return TListResult::Listed;
    return TListResult::CannotOpen;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD attributes = found.dwFileAttributes;
    TEntryKind kind = TEntryKind::Regular;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
      kind = TEntryKind::Link;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      kind = TEntryKind::Folder;
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
      kind = TEntryKind::Other;
    entries.push_back({folder / name, kind, 0});
  } while (FindNextFileW(search, &found));
  error = static_cast<int>(GetLastError());
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? TListResult::Listed : TListResult::CannotRead;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view text, int& error) {
  // CREATE_NEW fails on any existing name, a link included, and follows none.
  const std::wstring name = NameToOpen(path.wstring());
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  std::size_t done = 0;
  bool written = true;
  while (done < text.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(handle, text.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      error = static_cast<int>(GetLastError());
      written = false;
      break;
    }
    done += wrote;
  }
  if (!CloseHandle(handle) && written) {
    error = static_cast<int>(GetLastError());
    written = false;
  }
  if (!written) DeleteFileW(name.c_str());
  return written;
}

bool WriteFailedForGoneReader(int error) {
  const DWORD system = GetLastError();
  return error == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE;
}

void ClearSystemError() {
  errno = 0;
  _doserrno = 0;
  SetLastError(0);
}

int LastReadError() {
  // The C library keeps the system's own error number of a failed read.
  return _doserrno ? static_cast<int>(_doserrno) : ERROR_READ_FAULT;
}

int FileTooLargeError() { return ERROR_FILE_TOO_LARGE; }

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string result;
  if (length > 0 && text) result = Narrow(text, static_cast<int>(length));
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == ' ' || result.back() == '\r' || result.back() == '\n'))
    result.pop_back();
  return result.empty() ? "Error " + std::to_string(error) : result;
}

std::string FullPath(const char* name) {
  const std::wstring wide = Widen(name);
  std::wstring full = IsFileWithDeviceName(wide) ? FullPathOfDeviceNamed(wide) : FullWidePath(wide);
  return full.empty() ? std::string(name) : Narrow(full);
}

// Committed pages of their own; large pages would need a privilege that
// ordinary accounts lack, so the pages are the usual ones.
void* AllocatePages(std::size_t size) {
  void* pages = VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!pages) throw std::bad_alloc();
  return pages;
}

void FreePages(void* pages, std::size_t) {
  if (pages) VirtualFree(pages, 0, MEM_RELEASE);
}

// Windows reads every file.
const char* MapFileText(std::FILE*, std::size_t) { return nullptr; }

void UnmapFileText(const char*, std::size_t) {}

bool MappedTextFailed(const char*) { return false; }

TFailureBox DefaultFailureBox() { return ShowMessageBox; }

long ReadStandardInput(char* buffer, unsigned long size) {
  return _read(0, buffer, size > 0x7fffffff ? 0x7fffffff : static_cast<unsigned>(size));
}

bool StandardInputPending() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD available = 0;
  if (GetFileType(input) != FILE_TYPE_PIPE) return false;
  return PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) && available > 0;
}

namespace {

// Whether a standard handle is a console (a pipe or a file is not).
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

}  // namespace

unsigned ConsoleCodePage() {
  if (!IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && !IsConsole(GetStdHandle(STD_ERROR_HANDLE))) return 0;
  return GetConsoleOutputCP();
}

void WriteConsoleHint(const std::string& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(error)) {
    const std::wstring wide = Widen((line + "\n").c_str());
    DWORD written = 0;
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

unsigned ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

struct TThreadGroup::TImpl {
  struct TStart {
    TImpl* Group;
    unsigned Index;
  };
  std::function<void(unsigned)> Body;
  std::vector<TStart> Starts;
  std::vector<HANDLE> Threads;

  static DWORD WINAPI Run(LPVOID start) {
    auto* what = static_cast<TStart*>(start);
    what->Group->Body(what->Index);
    return 0;
  }
};

TThreadGroup::TThreadGroup() : Impl_(new TImpl) {}

TThreadGroup::~TThreadGroup() {
  Join();
  delete Impl_;
}

unsigned TThreadGroup::Start(unsigned count, std::size_t stackBytes, std::function<void(unsigned)> body) {
  Impl_->Body = std::move(body);
  Impl_->Starts.resize(count);
  Impl_->Threads.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    Impl_->Starts[i] = {Impl_, i};
    HANDLE thread = CreateThread(nullptr, stackBytes, TImpl::Run, &Impl_->Starts[i],
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) break;
    Impl_->Threads.push_back(thread);
  }
  return static_cast<unsigned>(Impl_->Threads.size());
}

void TThreadGroup::Join() {
  for (HANDLE thread : Impl_->Threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  Impl_->Threads.clear();
}

#endif
