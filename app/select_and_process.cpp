/*
 * Runs one pass: asks for a file, checks it and loads it as image 0, then runs the stages in order
 * on worker threads, reporting each failure in an error box. Only an empty file name ends the
 * program.
 */
#include <string>

#include "app/program.h"
#include "app/shared_values.h"
#include "app/slots.h"
#include "app/stages.h"
#include "loading/loading.h"
#include "platform/desktop.h"
#include "platform/image_store.h"

namespace mirelight {

namespace {

constexpr char kMessageTitle[] = "Mirelight";
constexpr char kDialogTitle[] = "Select stereogram image";

void ShowError(const std::string& text) {
  platform::ShowMessageBox(kMessageTitle, text.c_str(), platform::MessageIcon::kError);
}

void ShowNoMemory(const std::string& name) {
  ShowError("There is not enough memory to process the file '" + name + "'.");
}

}  // namespace

bool SelectAndProcess() {
  const std::string path = platform::ChooseFileToOpen(kDialogTitle);
  const std::string name = FileNamePart(path);
  // Empty for a cancelled or failed dialog, and also for a path that ends in a separator.
  if (name.empty()) return false;

  if (!FileExists(path.c_str())) {
    ShowError("The file '" + name + "' does not exist.");
    return true;
  }
  if (LoadSourceImage(path.c_str()) == platform::LoadOutcome::kNoMemory) {
    ShowNoMemory(name);
    return true;
  }
  if (!platform::ImageExists(kSourceImage)) {
    ShowError("The file '" + name + "' does not appear to be a valid image.");
    return true;
  }

  if (!ProcessSourceImage()) ShowNoMemory(name);
  return true;
}

bool ProcessSourceImage() {
  SharedValues& values = ProgramValues();
  // Cleared first so that a refusal left from the previous pass cannot fail this one.
  values.BufferRefused = false;
  RunStage(AnalysisStage, 0);
  RunStage(DifferenceStage, 0);
  // The source bitmap is released before the level stage allocates its buffer.
  platform::FreeImage(kSourceImage);
  RunStage(LevelStage, kRevealedImage);
  // The stages' threads have been joined, so their writes are seen here.
  if (!values.BufferRefused) return true;
  platform::FreeImage(kRevealedImage);
  return false;
}

}  // namespace mirelight
