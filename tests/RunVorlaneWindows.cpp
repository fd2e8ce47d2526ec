// RunVorlane on Windows: CreateProcessW with pipes for standard output and
// standard error, each read by a thread of its own so that neither can fill
// up and stall the child.
#ifdef _WIN32

#include <windows.h>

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
  if (!CreatePipe(&read.Value, &write.Value, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(read.Value, HANDLE_FLAG_INHERIT, 0);
}

struct TReader {
  HANDLE Pipe;
  std::string* Sink;
};

DWORD WINAPI ReadAll(void* parameter) {
  auto* reader = static_cast<TReader*>(parameter);
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(reader->Pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) reader->Sink->append(buffer, got);
  return 0;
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
  startup.hStdError = errWrite.Value;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      workDir.wstring().c_str(), &startup, &process))
    throw std::runtime_error("cannot start " + Utf8(program) + ": error " + std::to_string(GetLastError()));
  THandle processHandle, threadHandle;
  processHandle.Value = process.hProcess;
  threadHandle.Value = process.hThread;
  outWrite.Close();
  errWrite.Close();

  TReader readers[2] = {{outRead.Value, &result.Stdout}, {errRead.Value, &result.Stderr}};
  THandle threads[2];
  for (int k = 0; k < 2; ++k) {
    if (!readers[k].Pipe) continue;
    threads[k].Value = CreateThread(nullptr, 0, ReadAll, &readers[k], 0, nullptr);
    if (!threads[k].Value) {
      TerminateProcess(process.hProcess, 1);
      throw std::runtime_error("CreateThread failed");
    }
  }
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
    result.TimedOut = true;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  // The child is gone, so its ends of the pipes are closed and the readers end.
  for (auto& thread : threads)
    if (thread.Value) WaitForSingleObject(thread.Value, INFINITE);

  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.RawStatus = static_cast<std::int64_t>(code);
  result.Status = static_cast<int>(code & 0xFF);
  return result;
}

#endif
