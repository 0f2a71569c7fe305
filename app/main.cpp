// Mirelight: reveals the hidden shape in an autostereogram. The program takes
// no arguments; cancelling the file dialog ends it with exit code 0.
#include <cstdio>

#include "app/program.h"

int main() {
  if (!mirelight::StartProgram()) {
    std::fprintf(stderr, "mirelight: cannot open the display\n");
    return 1;
  }
  while (mirelight::SelectAndProcess()) mirelight::ShowRevealedImage();
  mirelight::ShutDownProgram();
  return 0;
}
