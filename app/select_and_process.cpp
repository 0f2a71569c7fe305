#include <string>

#include "app/program.h"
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

}  // namespace

bool SelectAndProcess() {
  const std::string path = platform::ChooseFileToOpen(kDialogTitle);
  const std::string name = FileNamePart(path);
  if (name.empty()) return false;

  if (!FileExists(path.c_str())) {
    ShowError("The file '" + name + "' does not exist.");
    return true;
  }
  LoadSourceImage(path.c_str());
  if (!platform::ImageExists(kSourceImage)) {
    ShowError("The file '" + name + "' does not appear to be a valid image.");
    return true;
  }

  ProcessSourceImage();
  return true;
}

void ProcessSourceImage() {
  RunStage(AnalysisStage, 0);
  RunStage(DifferenceStage, 0);
  platform::FreeImage(kSourceImage);
  RunStage(LevelStage, kRevealedImage);
}

}  // namespace mirelight
