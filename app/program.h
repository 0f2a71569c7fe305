// The program's life on the main thread: start-up, the endless pass of
// choose, process and show, and the orderly shutdown.
//
// Everything here runs on the main thread. While a stage runs the main
// thread owns no window and only waits.
#pragma once

#include "app/view_fit.h"

namespace mirelight {

// Starts the desktop layer, registers the decoders and computes the view
// limits from the primary display once. Returns false when no display can be
// opened.
bool StartProgram();

// One pass up to and including the stages: the file dialog, the checks and
// their error boxes, loading and the three stages. Returns false when the
// user cancelled the dialog (or it failed), which ends the program.
bool SelectAndProcess();

// The viewer step: fits the revealed image (image 1) to the view limits,
// shows it in the viewer window until the user closes it, then frees it.
// Returns at once when there is no revealed image.
void ShowRevealedImage();

// Releases everything the program holds, in order: threads, windows, the
// display list, images, the desktop layer and the heap's cached blocks.
void ShutDownProgram();

// The limits computed at start-up.
ViewLimits ProgramViewLimits();

}  // namespace mirelight
