/*
 * Works out once, in the constructor, the matrices and camera axes that a view needs, so that the
 * const methods only read them. Points go from world to view to clip space. The ray methods run
 * the other way, from a pixel through the inverse of the projection to a view direction at depth
 * 1.
 */
#include "platform/render_view.hpp"

#include <algorithm>
#include <cmath>

namespace oblar {

namespace {

Mat4 projectionMatrix(const ViewProjection& p, const PixelRect& viewport) {
  if (p.orthographic) return orthographicProjection(p.width, p.height, p.near, p.far);
  // A viewport without height gets aspect 1, so nothing is divided by zero.
  double aspect = viewport.height() > 0 ? static_cast<double>(viewport.width()) / viewport.height() : 1;
  return perspectiveProjection(p.fieldOfView, aspect, p.near, p.far);
}

}  // namespace

// Members are initialised in the order the header declares them. worldToClip_ is built from
// viewToClip_ and worldToView_, so it must stay declared after both.
RenderView::RenderView(const Mat4& cameraToWorld, const ViewProjection& projection, const PixelRect& viewport,
                       double pixelsPerPoint)
    : projection_(projection),
      viewport_(viewport),
      pixelsPerPoint_(pixelsPerPoint),
      cameraToWorld_(cameraToWorld),
      worldToView_(cameraToWorld.inverted()),
      viewToClip_(projectionMatrix(projection, viewport)),
      worldToClip_(viewToClip_ * worldToView_),
      cameraPosition_(cameraToWorld.transformPoint({})),
      cameraForward_(cameraToWorld.transformDirection(Vec3::forward()).normalized()) {}

bool RenderView::facesViewer(const Vec3& point, const Vec3& normal) const {
  if (projection_.orthographic) return Vec3::dot(normal, cameraForward_) < 0;
  return Vec3::dot(normal, cameraPosition_ - point) > 0;
}

double RenderView::pixelsPerUnitAt(double viewDepth) const {
  // Clip space is 2 high, hence the half: with m[1][1] = 2 and 600 rows, one unit covers 600
  // pixels at depth 1 and 300 at depth 2.
  double scale = viewToClip_.m[1][1] * 0.5 * viewport_.height();
  if (projection_.orthographic) return scale;
  return scale / std::max(viewDepth, projection_.near);
}

Vec3 RenderView::viewDirection(double px, double py) const {
  double nx = (px - viewport_.x0) / std::max(1, viewport_.width()) * 2 - 1;
  double ny = 1 - (py - viewport_.y0) / std::max(1, viewport_.height()) * 2;
  return {nx / viewToClip_.m[0][0], ny / viewToClip_.m[1][1], 1};
}

void RenderView::rowUpComponents(int py, int x0, int x1, std::vector<double>& out) const {
  out.resize(static_cast<std::size_t>(std::max(0, x1 - x0)));
  if (projection_.orthographic) {
    std::fill(out.begin(), out.end(), cameraForward_.y);
    return;
  }
  // The camera's matrix only turns, so a view ray keeps its length in the world.
  const Mat4& m = cameraToWorld_;
  Vec3 first = viewDirection(x0 + 0.5, py + 0.5);
  double step = 2.0 / std::max(1, viewport_.width()) / viewToClip_.m[0][0];
  for (std::size_t i = 0; i < out.size(); ++i) {
    double dx = first.x + step * static_cast<double>(i);
    // Row 1 of the matrix gives world Y; the root is the ray's length.
    out[i] = (m.m[1][0] * dx + m.m[1][1] * first.y + m.m[1][2]) / std::sqrt(dx * dx + first.y * first.y + 1);
  }
}

bool RenderView::sameRays(const RenderView& o) const {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!(cameraToWorld_.m[r][c] == o.cameraToWorld_.m[r][c])) return false;
    }
  }
  return projection_ == o.projection_ && viewport_ == o.viewport_;
}

}  // namespace oblar
