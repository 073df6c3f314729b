// A DLL that a program must never load: the Wine tests put copies of it
// beside a program under the names of the system DLLs that the program loads
// at run time. Its entry point says so on standard error and refuses to
// load, so a program that took it for the system's DLL fails.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  static const char message[] = "planted DLL loaded\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
  return FALSE;
}
