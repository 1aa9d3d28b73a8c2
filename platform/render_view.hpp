// One camera's view for the software renderer: where the camera stands, how it projects and
// which pixels of the target it covers.
#pragma once

#include <vector>

#include "platform/render_math.hpp"
#include "platform/render_target.hpp"

namespace oblar {

struct ViewProjection {
  bool orthographic = false;
  double fieldOfView = 1.0472;  // vertical, radians (perspective)
  double width = 0;             // view size in world units (orthographic)
  double height = 0;
  double near = 0.1;
  double far = 1000;
  bool operator==(const ViewProjection&) const = default;
};

class RenderView {
 public:
  // cameraToWorld places the camera (no scale); viewport is in target pixels; pixelsPerPoint
  // is the output scale, used to size text and screen-space objects.
  RenderView(const Mat4& cameraToWorld, const ViewProjection& projection, const PixelRect& viewport,
             double pixelsPerPoint = 1);

  const PixelRect& viewport() const { return viewport_; }
  double pixelsPerPoint() const { return pixelsPerPoint_; }
  bool orthographic() const { return projection_.orthographic; }
  const Mat4& cameraToWorld() const { return cameraToWorld_; }
  const Mat4& worldToView() const { return worldToView_; }
  const Mat4& worldToClip() const { return worldToClip_; }
  Vec3 cameraPosition() const { return cameraPosition_; }

  // Whether a surface at this world point with this world normal shows its front.
  bool facesViewer(const Vec3& point, const Vec3& normal) const;
  // Target pixels per world unit at this view depth (for sizing text bitmaps).
  double pixelsPerUnitAt(double viewDepth) const;
  // The upward (world Y) component of the unit view ray through pixels x0 <= x < x1 of a row.
  void rowUpComponents(int py, int x0, int x1, std::vector<double>& out) const;
  // Whether both views send the same ray through every pixel (so see the same sky).
  bool sameRays(const RenderView& o) const;

 private:
  Vec3 viewDirection(double px, double py) const;

  ViewProjection projection_;
  PixelRect viewport_;
  double pixelsPerPoint_;
  Mat4 cameraToWorld_;
  Mat4 worldToView_;
  Mat4 viewToClip_;
  Mat4 worldToClip_;
  Vec3 cameraPosition_;
  Vec3 cameraForward_;
};

}  // namespace oblar
