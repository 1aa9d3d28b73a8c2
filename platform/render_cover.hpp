// Leaving out what a frame draws over: an entry whose pixels an opaque quad drawn later
// (an image quad or a label's background) wholly paints is not drawn at all, so a shape under a
// full-screen panel costs neither turning nor setting up its faces.
//
// A cover counts only where it paints every pixel exactly as drawing everything would:
// - its colour has alpha 1 and it has no image or one whose every pixel has alpha 255, so each
//   pixel it draws is its colour whatever lay beneath;
// - the rasteriser's own inside test (top-left rule, scissor, viewport) is asked, row by row,
//   whether its two triangles cover the rectangle (an axis-aligned rectangle on screen; a
//   turned quad finds none);
// - it passes the depth test on every pixel of the rectangle: earlier cameras' depth is reset
//   by its camera, and everything its camera drew before it over the rectangle lies farther
//   (a margin of 1e-6 in depth).
// An entry is left out when the pixels it may touch (its box of blocks, its quad or its label's
// reach projected, half a pixel past its corners, within its scissor and viewport) lie inside such a
// rectangle drawn after it, or when there are none. Depth written by a left-out entry never
// decides a pixel: over the rectangle the cover's depth replaces it, and without it every later
// depth test there passes at least as often, the cover's too.
#pragma once

#include <vector>

#include "platform/render_draw.hpp"

namespace oblar {

// One camera's share of a frame, in drawing order: its view and what it draws. Each camera's
// depth is reset over its viewport before it draws.
struct CoverPass {
  const RenderView* view;
  DrawList* list;
};

// Marks the entries of the passes that nothing of the frame (of `bounds`) would show.
void skipCovered(const std::vector<CoverPass>& passes, const PixelRect& bounds);

}  // namespace oblar
