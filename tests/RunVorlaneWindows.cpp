// RunVorlane on Windows: CreateProcessW with pipes for standard output and
// standard error. The pipes are read only as far as they hold data
// (PeekNamedPipe), never waiting in ReadFile: a process the child starts may
// inherit the writing ends and keep them open after the child has ended (Wine
// starts its desktop process that way when a message box is shown), so the
// end of the run is the end of the child, not the end of the pipes.
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "RunVorlane.h"
#include "TempDir.h"

namespace {

std::wstring Widen(const std::string& text) {
  std::u8string bytes(text.begin(), text.end());
  return std::filesystem::path(bytes).wstring();
}

// One argument quoted so that the child's CommandLineToArgvW gives it back
// unchanged.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (auto it = argument.begin();; ++it) {
    std::size_t backslashes = 0;
    for (; it != argument.end() && *it == L'\\'; ++it) ++backslashes;
    if (it == argument.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    quoted.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*it);
  }
  return quoted + L"\"";
}

class THandle {
 public:
  HANDLE Value = nullptr;
  THandle() = default;
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Close(); }
  void Close() {
    if (Value && Value != INVALID_HANDLE_VALUE) CloseHandle(Value);
    Value = nullptr;
  }
};

// A pipe whose writing end the child inherits.
void MakePipe(THandle& read, THandle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&read.Value, &write.Value, &inherit, 1 << 16)) throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(read.Value, HANDLE_FLAG_INHERIT, 0);
}

// Appends what the pipe holds now to `sink`; closes the pipe once every
// writer has closed it.
void Drain(THandle& pipe, std::string& sink) {
  while (pipe.Value) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe.Value, nullptr, 0, nullptr, &available, nullptr)) {
      pipe.Close();  // broken: nothing more will come
      return;
    }
    if (available == 0) return;
    char buffer[65536];
    DWORD got = 0;
    DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
    if (!ReadFile(pipe.Value, buffer, wanted, &got, nullptr) || got == 0) {
      pipe.Close();
      return;
    }
    sink.append(buffer, got);
  }
}

}  // namespace

TRunResult RunVorlane(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                      TStdout stdoutMode, int timeoutSeconds) {
  if (stdoutMode == TStdout::DevFull) throw std::runtime_error("Windows has no /dev/full");
  TRunResult result;
  const std::wstring program = std::filesystem::absolute(VORLANE_EXE).wstring();
  std::wstring commandLine = Quoted(program);
  for (const auto& arg : args) commandLine += L" " + Quoted(Widen(arg));

  THandle outRead, outWrite, errRead, errWrite;
  MakePipe(outRead, outWrite);
  MakePipe(errRead, errWrite);
  // Nobody reads a closed pipe: every write of the child fails.
  if (stdoutMode == TStdout::ClosedPipe) outRead.Close();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = outWrite.Value;
  startup.hStdError = stdoutMode == TStdout::Merged ? outWrite.Value : errWrite.Value;
  PROCESS_INFORMATION process{};
  // Under a heavily loaded Wine, starting a process now and then fails with
  // an internal error; a few tries tell that apart from a program that
  // cannot be started at all.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       workDir.wstring().c_str(), &startup, &process))
      break;
    DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 3)
      throw std::runtime_error("cannot start " + Utf8(program) + ": error " + std::to_string(error));
    Sleep(200);
  }
  THandle processHandle, threadHandle;
  processHandle.Value = process.hProcess;
  threadHandle.Value = process.hThread;
  outWrite.Close();
  errWrite.Close();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    Drain(outRead, result.Stdout);
    Drain(errRead, result.Stderr);
    if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      result.TimedOut = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      break;
    }
  }
  // Whatever the child wrote before it ended is in the pipes now.
  Drain(outRead, result.Stdout);
  Drain(errRead, result.Stderr);

  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.RawStatus = static_cast<std::int64_t>(code);
  result.Status = static_cast<int>(code & 0xFF);
  return result;
}

#endif
