// The program's life on the main thread: start-up, the endless pass of
// choose, process and show, and the orderly shutdown.
//
// Everything here runs on the main thread. While a stage runs the main
// thread owns no window and only waits.
#pragma once

#include "app/view_fit.h"

namespace mirelight {

// Starts the desktop layer, hands the pass's memory model to the file
// loader's gate (PassMemoryNeed) and computes the view limits from the
// primary display once. Returns false when no display can be opened.
bool StartProgram();

// One pass up to and including the stages: the file dialog, the checks and
// their error boxes, loading and ProcessSourceImage. A picture refused for
// memory, at loading or by a stage, ends the pass with the box that says so
// and no revealed image. Returns false when the user cancelled the dialog (or
// it failed), which ends the program.
bool SelectAndProcess();

// The stages of a pass on the loaded source image (image 0), each on a
// worker thread of its own: the analysis, the difference image, then, with
// the source image freed, the level stretch of the revealed image (image 1).
// Returns false when a stage got no buffer (BufferRefused); the revealed
// image, if any, is then freed.
bool ProcessSourceImage();

// Reduces the revealed image (image 1) to fit within `limits` when it is
// larger. Returns the size to show it at; for no revealed image, 0 x 0.
ViewSize FitRevealedImage(ViewLimits limits);

// The viewer step: fits the revealed image (image 1) to the view limits,
// shows it in the viewer window until the user closes it, then ends the pass
// with EndPass. Without a revealed image it only ends the pass.
void ShowRevealedImage();

// The end of every pass: frees the revealed image and gives the storage kept
// beyond its bound back to the system (see TrimCachedPixelBuffers).
void EndPass();

// Releases everything the program holds, in order: threads, windows, the
// display list, images, the desktop layer and the heap's cached blocks.
void ShutDownProgram();

// The limits computed at start-up.
ViewLimits ProgramViewLimits();

}  // namespace mirelight
