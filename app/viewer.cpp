#include "app/program.h"
#include "app/slots.h"
#include "platform/desktop.h"
#include "platform/image_store.h"
#include "processing/processing.h"

namespace mirelight {

namespace {

constexpr char kViewerTitle[] = "Mirelight v0.2a";
constexpr char kReducedText[] =
    "The size of the image has been reduced to fit the current desktop.";

}  // namespace

ViewSize FitRevealedImage(ViewLimits limits) {
  if (!platform::ImageExists(kRevealedImage)) return {};
  const ViewSize size = FitToView(platform::ImageWidth(kRevealedImage),
                                  platform::ImageHeight(kRevealedImage), limits);
  if (size.reduced) platform::ResizeImage(kRevealedImage, size.width, size.height);
  return size;
}

void ShowRevealedImage() {
  // After an error box, or when the stages left no revealed image, there is
  // nothing to show: straight back to the file dialog.
  if (!platform::ImageExists(kRevealedImage)) {
    EndPass();
    return;
  }

  const ViewSize size = FitRevealedImage(ProgramViewLimits());
  platform::WindowSettings settings;
  settings.client_width = size.width;
  settings.client_height = size.height;
  settings.title = kViewerTitle;
  // Shown once its picture is in place, so that it never appears empty.
  settings.visible = false;
  settings.close_box = true;
  if (platform::OpenWindow(kViewerWindow, settings)) {
    platform::CreateImageControl(kViewerWindow, kViewerImageControl, 0, 0, size.width, size.height,
                                 platform::ImageBitmap(kRevealedImage));
    platform::PresentWindow(kViewerWindow);
    if (size.reduced) {
      platform::ShowMessageBox("Mirelight", kReducedText, platform::MessageIcon::kInformation);
    }
    // The wait also ends when the window is gone for another reason, so it
    // never outlives the viewer.
    for (;;) {
      const platform::Event event = platform::WaitEvent();
      if (event.kind == platform::EventKind::kNone) break;
      if (event.kind == platform::EventKind::kCloseWindow && event.window == kViewerWindow) break;
    }
    // The window goes first: its control shows the image.
    platform::RemoveWindow(kViewerWindow);
  }
  EndPass();
}

void EndPass() {
  platform::FreeImage(kRevealedImage);
  TrimCachedPixelBuffers();
}

}  // namespace mirelight
