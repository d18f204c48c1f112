/* Holds a file open for reading without write sharing, as an editor or a
   backup program may, until its standard input ends; says "held" once the
   file is held. Built for the Windows tests under wine (wine_test.sh). */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE held = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (held == INVALID_HANDLE_VALUE) return 1;
  puts("held");
  fflush(stdout);
  char byte;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, NULL) && got != 0) continue;
  CloseHandle(held);
  return 0;
}
