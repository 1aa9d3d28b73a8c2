// The item details' layout in portrait and landscape, and its text rules.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "content/item_details.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace item_details {

// The unit comes in the plural and loses its last letter when the count is exactly 1: (1, "days")
// gives "1 day" and (1.5, "years") gives "1.5 years".
std::string ageText(double count, std::string_view unit) {
  std::string u(unit);
  if (count == 1 && !u.empty()) u.pop_back();
  // Whole numbers print without decimals; years carry one.
  const std::string number = count == std::floor(count) ? fmt::format("{}", static_cast<long long>(count))
                                                        : fmt::format("{:.1f}", count);
  return "🌎 " + number + " " + u + " ago";
}

// A negative count is raised to 0 before flooring, so 12.7 shows 12 and -3 shows 0.
std::string likesText(double count) {
  return "❤️ " + fmt::format("{}", static_cast<long long>(std::floor(std::max(count, 0.0))));
}

double toggledLikes(double base, bool liked, bool original) {
  double n = std::floor(base);
  // The step is relative to `original`, not to the last tap, so liking and unliking again returns
  // to the base. (7, true, false) gives 8, (7, true, true) stays 7, and (0, false, true) would be
  // -1 but ends at 0.
  if (liked != original) n += liked ? 1 : -1;
  return std::max(n, 0.0);
}

}  // namespace item_details

namespace {
// Elements of the other mode are null and are skipped. A position is the node's lower left corner,
// with y growing upwards.
void place(const UINodePtr& node, double x, double y) {
  if (node) node->setPos(x, y);
}
// A missing element measures 0, so the sums below need no case for the mode.
double heightOf(const UINodePtr& node) { return node ? node->Height() : 0; }
double widthOf(const UINodePtr& node) { return node ? node->Width() : 0; }
}  // namespace

void ItemDetails::refresh() {
  // This run covers the layout that was waiting, so its timer is stopped first.
  layoutTimer_.cancel();
  if (removed() || !el_.shape) return;
  // A square view, such as the initial 400 by 400, takes the landscape branch.
  if (width_ < height_) {
    layoutPortrait(width_, height_);
  } else {
    layoutLandscape(width_, height_);
  }
}

// Stacks the preview, the button row, the details and the copy button from the top down. With w
// 400, h 800, p 10, a copy button of 30 and a row of 40, availH is 700, the details get 350 and
// the preview side is 350. The row then starts at 440, the details at 390, and the copy button
// ends exactly at 0.
void ItemDetails::layoutPortrait(double w, double h) {
  const double p = theme_->padding;
  const UINodePtr like = el_.likeBtn ? UINodePtr(el_.likeBtn) : UINodePtr(el_.likes);
  const double rowH = std::max(heightOf(like), heightOf(el_.commentsBtn));
  const double availW = w - 2 * p;
  const double availH = h - heightOf(el_.copyNameBtn) - 2 * p - rowH - p;
  const double detailsH = std::max(availH * 0.5, item_details::kMinDetails);
  const double side = std::min(availH - detailsH, availW);
  const double previewBottom = h - side;
  const double sideShown = std::max(side, 0.0);
  el_.shapeArea->setWidth(sideShown);
  el_.shapeArea->setHeight(sideShown);
  el_.shapeArea->setPos((w - sideShown) / 2, h - sideShown);
  el_.shape->setWidth(sideShown);
  el_.shape->setPos((w - sideShown) / 2, h - sideShown);

  double rowW = widthOf(el_.commentsBtn) + widthOf(like) + p;
  if (el_.signalBtn) rowW += widthOf(el_.signalBtn) + p;
  double x = availW / 2 - rowW / 2;
  const double rowTop = previewBottom - p;
  if (el_.signalBtn) {
    place(el_.signalBtn, x, rowTop - heightOf(el_.signalBtn));
    x += widthOf(el_.signalBtn) + p;
  }
  place(el_.commentsBtn, x, rowTop - heightOf(el_.commentsBtn));
  x += widthOf(el_.commentsBtn) + p;
  place(like, x, rowTop - rowH / 2 - heightOf(like) / 2);

  layoutDetails(0, rowTop - rowH - p, w, detailsH);
  // layoutDetails() has just moved the description panel, so its position must be read after that
  // call.
  const double descBottom = el_.descriptionArea->pos().y;
  place(el_.copyNameBtn, w - widthOf(el_.copyNameBtn), descBottom - p - heightOf(el_.copyNameBtn));
}

void ItemDetails::layoutLandscape(double w, double h) {
  const double p = theme_->padding;
  const UINodePtr like = el_.likeBtn ? UINodePtr(el_.likeBtn) : UINodePtr(el_.likes);
  const double rowH = std::max(heightOf(like), heightOf(el_.commentsBtn));
  double detailsW = std::max((w - p) * 0.66, item_details::kMinDetails);
  double side = w - p - detailsW;
  const double availH = h - heightOf(el_.copyNameBtn) - 2 * p - heightOf(like);
  // The preview is a square, so a low view limits its side and the details take the freed width.
  // With w 800, h 300, p 10, a copy button of 30 and a row of 40, the side falls from 268.6 to 210
  // and detailsW grows from 521.4 to 580.
  if (side > availH) {
    side = availH;
    detailsW = w - p - side;
  }
  const double sideShown = std::max(side, 0.0);
  const double previewX = w - sideShown;
  const double previewBottom = h - sideShown;
  el_.shapeArea->setWidth(sideShown);
  el_.shapeArea->setHeight(sideShown);
  el_.shapeArea->setPos(previewX, previewBottom);
  el_.shape->setWidth(sideShown);
  el_.shape->setPos(previewX, previewBottom);

  const double rowTop = previewBottom - p;
  const double likeY = rowTop - rowH / 2 - heightOf(like) / 2;
  const double likeX = w - widthOf(like);
  place(like, likeX, likeY);
  double rowW = widthOf(el_.commentsBtn) + widthOf(like) + p;
  if (el_.signalBtn) rowW += widthOf(el_.signalBtn) + p;
  if (rowW <= sideShown) {
    place(el_.commentsBtn, likeX - p - widthOf(el_.commentsBtn), rowTop - heightOf(el_.commentsBtn));
  } else {
    // Too wide for the preview: under the like element.
    place(el_.commentsBtn, w - widthOf(el_.commentsBtn), likeY - p - heightOf(el_.commentsBtn));
  }
  place(el_.signalBtn, previewX, rowTop - heightOf(el_.signalBtn));
  // Hangs below the comments button, whose place depends on the branch above.
  place(el_.copyNameBtn, w - widthOf(el_.copyNameBtn),
        el_.commentsBtn->pos().y - p - heightOf(el_.copyNameBtn));

  // The details column reaches the bottom.
  layoutDetails(0, h, std::max(detailsW, 0.0), h);
}

// The name, info and description panels from `top` down, `height` in all.
void ItemDetails::layoutDetails(double x, double top, double width, double height) {
  const double p = theme_->padding;
  const UINodePtr by = el_.byText ? UINodePtr(el_.byText) : UINodePtr(el_.byBtn);
  const double nameH = heightOf(el_.name) + 2 * p;
  const double infoH = heightOf(by) + heightOf(el_.publishDate) + 3 * p;
  // The description takes what the name, the info and two gaps leave: 350 - 40 - 65 - 20 gives
  // 225. It is held at 0 when they need more than the height.
  const double descH = std::max(height - nameH - infoH - 2 * p, 0.0);

  el_.nameArea->setWidth(width);
  el_.nameArea->setHeight(nameH);
  el_.nameArea->setPos(x, top - nameH);
  el_.name->label()->setMaxWidth(std::max(width - 2 * p, 0.0));
  el_.name->setPos(p, p);

  el_.infoArea->setWidth(width);
  el_.infoArea->setHeight(infoH);
  el_.infoArea->setPos(x, top - nameH - p - infoH);
  el_.publishDate->setPos(p, p);
  place(by, p, p + heightOf(el_.publishDate) + p);
  if (el_.author) place(el_.author, p + widthOf(by), p + heightOf(el_.publishDate) + p);

  el_.descriptionArea->setWidth(width);
  el_.descriptionArea->setHeight(descH);
  el_.descriptionArea->setPos(x, top - nameH - p - infoH - p - descH);
  // Comes last because it reads the panel size set just above.
  placeDescription();
}

void ItemDetails::placeDescription() {
  const double p = theme_->padding;
  const double w = el_.descriptionArea->Width();
  const double h = el_.descriptionArea->Height();
  double wrap = w - 2 * p;
  if (el_.editDescriptionBtn) {
    // Three paddings: left of the text, between text and button, and right of the button. A width
    // of 400 with a button of 40 and p 10 wraps at 330.
    wrap = w - widthOf(el_.editDescriptionBtn) - 3 * p;
    place(el_.editDescriptionBtn, w - p - widthOf(el_.editDescriptionBtn),
          h - p - heightOf(el_.editDescriptionBtn));
  }
  // The wrap width is set before Height() is read, since wrapping changes the height and the text
  // hangs from the panel's top.
  el_.description->label()->setMaxWidth(std::max(wrap, 0.0));
  el_.description->setPos(p, h - p - el_.description->Height());
}

}  // namespace oblar
