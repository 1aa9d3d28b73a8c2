// The world details' layout in portrait and landscape.
#include <algorithm>

#include "content/world_details.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {
// A null node measures 0, so an element missing in the current mode adds nothing to a sum.
double heightOf(const UINodePtr& node) { return node ? node->Height() : 0; }
double widthOf(const UINodePtr& node) { return node ? node->Width() : 0; }
}  // namespace

void WorldDetails::refresh() {
  // A direct call replaces a layout that is still waiting, so the same work is not done twice.
  layoutTimer_.cancel();
  if (removed()) return;
  if (!el_.shape && !thumbnail_) return;
  if (thumbnail_ && el_.shape) {
    el_.shape->remove();
    el_.shape.reset();
  }
  // Equal sides count as landscape: 400 by 400 takes the second branch.
  if (width_ < height_) {
    layoutPortrait(width_, height_);
  } else {
    layoutLandscape(width_, height_);
  }
}

// Puts the preview above the details; y grows upwards from the bottom edge. With w 300, h 600,
// padding 10 and a like height of 30, `availH` is 550 and `detailsH` 275 if the minimum is no
// larger. The side is then 275, `previewX_` 12.5 and `previewBottom_` 325.
void WorldDetails::layoutPortrait(double w, double h) {
  const double p = theme_->padding;
  const UINodePtr like = el_.likeBtn ? UINodePtr(el_.likeBtn) : UINodePtr(el_.likes);
  const double availW = w - 2 * p;
  const double availH = h - p - (heightOf(like) + p);
  const double detailsH = std::max(availH * 0.5, item_details::kMinDetails);
  side_ = std::max(std::min(availH - detailsH, availW), 0.0);
  previewX_ = (w - side_) / 2;
  previewBottom_ = h - side_;
  portrait_ = true;
  // Must follow the preview fields, which it reads, and precede `top`, which reads the positions
  // it sets.
  placeLikeRow();

  // Below the like count in create mode, below the warning button in explore mode.
  const double top = (el_.signalBtn ? el_.signalBtn->pos().y : like->pos().y) - p;
  const UINodePtr author = el_.byBtn ? UINodePtr(el_.byBtn) : UINodePtr(el_.author);
  const double infoH = heightOf(author) + heightOf(el_.publishDate) + 3 * p;
  const double nameH = el_.nameArea ? heightOf(el_.name) : 0;
  placeDetails(0, top, w, detailsH - infoH - 2 * p - nameH);
}

// Puts the details on the left and the preview at the top right, with the like row below it. With
// w 900, h 300, padding 10 and a like height of 30, the details first get 587.4 and the side
// 302.6. Only 260 fits in height, so the side becomes 260 and the details grow to 630, provided
// the minimum and the row width do not interfere.
void WorldDetails::layoutLandscape(double w, double h) {
  const double p = theme_->padding;
  const UINodePtr like = el_.likeBtn ? UINodePtr(el_.likeBtn) : UINodePtr(el_.likes);
  double detailsW = std::max((w - p) * 0.66, item_details::kMinDetails);
  const double rowW = el_.signalBtn ? widthOf(el_.signalBtn) + widthOf(el_.views) + widthOf(like) + 4 * p
                                    : widthOf(el_.views) + widthOf(like) + 3 * p;
  // A row wider than the preview's share narrows the details.
  if (detailsW + p + rowW > w) detailsW = w - p - rowW;
  double side = w - p - detailsW;
  const double availH = h - p - heightOf(like);
  if (side > availH) {
    side = availH;
    detailsW = w - p - side;
  }
  side_ = std::max(side, 0.0);
  previewX_ = w - side_;
  previewBottom_ = h - side_;
  portrait_ = false;
  placeLikeRow();

  const UINodePtr author = el_.byBtn ? UINodePtr(el_.byBtn) : UINodePtr(el_.author);
  const double nameH = el_.nameArea ? heightOf(el_.name) : 0;
  const double infoH = heightOf(author) + heightOf(el_.publishDate) + 3 * p;
  // The name row brings one more gap. Counting it makes the description panel end at y 0 in both
  // modes, as long as its height is not clamped.
  const double gaps = el_.nameArea ? 2 * p : p;
  placeDetails(0, h, std::max(detailsW, 0.0), h - nameH - infoH - gaps);
}

// Works from the stored preview fields alone, so `toggleLike` can call it after a text change
// without a full layout. The row is anchored on the right: a wider count pushes the views text
// left.
void WorldDetails::placeLikeRow() {
  const double p = theme_->padding;
  const UINodePtr like = el_.likeBtn ? UINodePtr(el_.likeBtn) : UINodePtr(el_.likes);
  const double right = portrait_ ? width_ - p : previewX_ + side_;
  const double likeY = previewBottom_ - p - heightOf(like);
  const double likeX = right - widthOf(like);
  like->setPos(likeX, likeY);
  // Centres the views text on the like element: heights of 30 and 20 raise it by 5.
  el_.views->setPos(likeX - p - widthOf(el_.views), likeY + (heightOf(like) - heightOf(el_.views)) / 2);
  if (el_.signalBtn)
    el_.signalBtn->setPos(portrait_ ? p : previewX_, previewBottom_ - p - heightOf(el_.signalBtn));

  el_.shapeArea->setWidth(side_);
  el_.shapeArea->setHeight(side_);
  el_.shapeArea->setPos(previewX_, previewBottom_);
  if (el_.shape) {
    el_.shape->setWidth(side_);
    el_.shape->setPos(previewX_, previewBottom_);
  }
}

// From `top` down: the name row (create mode), the info panel and a description panel
// `descH` high, each a padding apart.
void WorldDetails::placeDetails(double x, double top, double width, double descH) {
  const double p = theme_->padding;
  if (el_.nameArea) {
    const double nameH = heightOf(el_.name);
    el_.nameArea->setWidth(width);
    el_.nameArea->setHeight(nameH);
    el_.nameArea->setPos(x, top - nameH);
    el_.editNameBtn->setWidth(nameH);
    el_.editNameBtn->setHeight(nameH);
    // Children are placed relative to their panel, so x leaves out the panel's own offset. The
    // button is a square as high as the input, which gets the remaining width.
    el_.editNameBtn->setPos(width - nameH, 0);
    el_.name->setWidth(std::max(width - nameH, 0.0));
    el_.name->setPos(0, 0);
    top -= nameH + p;
  }
  const UINodePtr author = el_.byBtn ? UINodePtr(el_.byBtn) : UINodePtr(el_.author);
  // The three paddings lie below the date, between the rows and above the author. With padding 10,
  // a date of 14 and an author of 30, the height is 74 and `authorY` 34, which leaves 10 at the
  // top.
  const double infoH = heightOf(author) + heightOf(el_.publishDate) + 3 * p;
  el_.infoArea->setWidth(width);
  el_.infoArea->setHeight(infoH);
  el_.infoArea->setPos(x, top - infoH);
  el_.publishDate->setPos(p, p);
  const double authorY = p + heightOf(el_.publishDate) + p;
  if (el_.by) {
    el_.by->setPos(p, authorY);
    el_.author->setPos(p + el_.by->Width(), authorY);
  } else {
    el_.byBtn->setPos(p, authorY);
  }
  // The callers subtract without a lower limit, so a small view can pass a negative height.
  descH = std::max(descH, 0.0);
  el_.descriptionArea->setWidth(width);
  el_.descriptionArea->setHeight(descH);
  el_.descriptionArea->setPos(x, top - infoH - p - descH);
  placeDescription();
}

// Also called by `setDescription`, so new text is wrapped and placed using the panel's current
// size.
void WorldDetails::placeDescription() {
  const double p = theme_->padding;
  const double w = el_.descriptionArea->Width();
  const double h = el_.descriptionArea->Height();
  double wrap = w - 2 * p;
  if (el_.editDescriptionBtn) {
    // The button takes its own column: a panel of 300, a button of 40 and padding 10 leave 230 for
    // the text, against 280 without a button.
    wrap = w - widthOf(el_.editDescriptionBtn) - 3 * p;
    el_.editDescriptionBtn->setPos(w - p - widthOf(el_.editDescriptionBtn),
                                   h - p - heightOf(el_.editDescriptionBtn));
  }
  // The wrap width has to be set before the height is read below, because the number of lines
  // depends on it.
  el_.description->label()->setMaxWidth(std::max(wrap, 0.0));
  el_.description->setPos(p, h - p - el_.description->Height());
}

}  // namespace oblar
