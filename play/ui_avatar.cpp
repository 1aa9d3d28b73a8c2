/*
 * Builds square UI frames that show a copy of a player's head or whole body. getHead and get
 * return the node at once; its shape is added straight away from a cached head or the local
 * player's avatar, or later by a loading callback that does nothing to a node already gone. Loaded
 * heads go into a cache that getHead and preloadHeads share. refresh rebuilds a local-player node
 * from the avatar worn at that moment, and the colour setters write to the shown shape and, unless
 * told not to, to the local player.
 */
#include "play/ui_avatar.hpp"

#include "platform/world.hpp"

namespace oblar {

namespace {

// The shape turns about the far corner of its blocks, which on the templates is their centre.
void centrePivot(VoxelShape& shape) { shape.setPivot(shape.blockToLocal(shape.size())); }

}  // namespace

// --- nodes -----------------------------------------------------------------------------------

void UIAvatarNode::install(const std::shared_ptr<FrameNode>& frame) {
  node_ = frame;
  // Needs a shared pointer to own this state already, which makeNode sees to. The handlers below
  // share that ownership, so the state lives at least as long as they do.
  auto self = shared_from_this();
  frame->_width = [self](const UINode&) { return self->side_; };
  frame->_height = [self](const UINode&) { return self->side_; };
  frame->_setWidth = [self](UINode&, std::optional<double> v) {
    if (v) self->resize(*v, false);
  };
  frame->_setHeight = [self](UINode&, std::optional<double> v) {
    if (v) self->resize(*v, true);
  };
  resize(side_, false);
}

void UIAvatarNode::resize(double value, bool height) {
  // Stored first because a shape that arrives later takes its width from here. Both getters read
  // it, so setting the height to 40 makes the width read 40 too.
  side_ = value;
  for (const auto& shown : {head_, body_}) {
    if (!shown) continue;
    if (height) {
      shown->setHeight(value);
    } else {
      shown->setWidth(value);
    }
  }
  if (auto frame = node(); frame && frame->background()) {
    frame->background()->setWidth(value);
    frame->background()->setHeight(value);
  }
}

std::shared_ptr<ShapeNode> UIAvatarNode::show(const std::shared_ptr<VoxelShape>& copy, double width, bool lookAhead) {
  auto frame = node();
  if (!frame || frame->isRemoved() || !copy) return nullptr;
  auto* ui = frame->instance();
  if (!ui) return nullptr;
  // A body copy looks straight ahead, whatever the head pitch of the one it copies.
  if (lookAhead) {
    if (auto head = copy->findDescendant("Head")) head->setLocalRotation(EulerRotation());
  }
  auto shown = ui->createShape(copy, ShapeNodeConfig{.spherized = true});
  shown->setParent(UINodePtr(frame));
  shown->setWidth(width);
  centrePivot(*copy);
  return shown;
}

void UIAvatarNode::refresh() {
  if (!localPlayer_) return;
  auto frame = node();
  if (!frame) return;
  auto player = module_.localPlayer();
  auto avatar = player ? avatarBodyOf(*player) : nullptr;
  if (!avatar) return;
  UINodePtr parent = frame;
  Vec3 position;
  std::optional<EulerRotation> rotation;
  double width = side_;
  // Parent, position, rotation and width are taken before the old shape is removed, so the new one
  // lands in the same spot. With nothing shown yet, the defaults place the copy in the frame at
  // side_, which fills a node made before the avatar was there.
  if (body_) {
    if (auto p = body_->parent()) parent = p;
    position = body_->pos();
    if (body_->shape()) rotation = body_->shape()->localRotation();
    width = body_->Width();
    body_->remove();
    body_.reset();
  }
  auto copy = std::static_pointer_cast<VoxelShape>(avatar->copy(true));
  auto shown = show(copy, width, true);
  if (!shown) return;
  shown->setParent(parent);
  shown->setPos(position);
  if (rotation) copy->setLocalRotation(*rotation);
  shown->setWidth(width);
  body_ = shown;
}

// --- module ----------------------------------------------------------------------------------

UIAvatar::UIAvatar(World& world)
    : world_(world), avatar_(world.require<AvatarModule>()), kit_(world.require<UIKit>()) {}

SceneObjectPtr UIAvatar::localPlayer() const { return world_.require<Players>().localPlayer(); }

std::shared_ptr<VoxelShape> UIAvatar::cachedHead(const std::string& key) const {
  // Keys are the strings the heads were requested by, so a player asked for by name and by ID gets
  // two entries, and neither request finds the other's.
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : it->second;
}

UIAvatarNodePtr UIAvatar::makeNode(double side, UIKitInstance* uikit) {
  UIKitInstance& ui = uikit ? *uikit : kit_.sharedUI();
  auto state = UIAvatarNodePtr(new UIAvatarNode(*this, side));
  state->install(ui.createFrame());
  return state;
}

UIAvatarNodePtr UIAvatar::getHead(const std::string& usernameOrId, std::optional<double> size, UIKitInstance* uikit,
                                  const HeadConfig& config) {
  auto state = makeNode(size.value_or(DEFAULT_SIZE), uikit);
  // ignoreCache skips only this lookup: the head loaded below still replaces the entry.
  auto cached = config.ignoreCache ? nullptr : cachedHead(usernameOrId);
  if (cached) {
    state->head_ = state->show(cached->readOnlyCopy(true), state->side_, false);
    return state;
  }
  std::weak_ptr<UIAvatarNode> weak = state;
  avatar_.getPlayerHead(usernameOrId, [this, weak, key = usernameOrId](std::optional<std::string> err,
                                                                        std::shared_ptr<VoxelShape> head) {
    if (err || !head) {
      world_.console().print(err.value_or("Error: can't get head"));
      return;
    }
    // Cached before the node is checked, so a head whose node has gone meanwhile still serves
    // later calls.
    cache_[key] = head;
    auto s = weak.lock();
    if (!s) return;
    s->head_ = s->show(head->readOnlyCopy(true), s->side_, false);
  });
  return state;
}

UIAvatarNodePtr UIAvatar::get(const std::string& usernameOrId, std::optional<double> size, const BodyConfig& config,
                              UIKitInstance* uikit) {
  auto state = makeNode(size.value_or(DEFAULT_SIZE), uikit);
  if (config.localPlayer) {
    // The flag lets refresh work on this node, even when no avatar is worn yet and it starts
    // empty. usernameOrId plays no part here.
    state->localPlayer_ = true;
    auto player = localPlayer();
    if (auto avatar = player ? avatarBodyOf(*player) : nullptr) {
      state->body_ = state->show(std::static_pointer_cast<VoxelShape>(avatar->copy(true)), state->side_, true);
    }
    return state;
  }
  auto body = avatar_.get(usernameOrId);
  // Keeps the body alive while it loads. Its callback holds the node weakly, as a strong pointer
  // would close a ring of node, body and callback.
  state->pending_ = body;
  std::weak_ptr<UIAvatarNode> weak = state;
  body->didLoad = [this, weak](std::optional<std::string> err, const AvatarBodyPtr& loaded) {
    auto s = weak.lock();
    if (!s) return;
    // Empties pending_ on success and failure alike, while the local pointer keeps the body, and
    // the callback stored in it, alive until this function returns.
    AvatarBodyPtr keep = std::move(s->pending_);
    if (err || !loaded) {
      // Reported as a script error: the node stays empty.
      world_.console().print("❌ " + err.value_or("can't load avatar"));
      return;
    }
    s->body_ = s->show(std::static_pointer_cast<VoxelShape>(loaded->copy(true)), s->side_, true);
  };
  return state;
}

void UIAvatar::preloadHeads(const std::vector<HeadSource>& players) {
  for (const auto& entry : players) {
    std::string name;
    if (const auto* text = std::get_if<std::string>(&entry)) {
      name = *text;
    } else if (const auto& player = std::get<PlayerObjectPtr>(entry)) {
      name = player->username();
    } else {
      continue;
    }
    if (cache_.count(name)) continue;
    avatar_.getPlayerHead(name, [this, name](std::optional<std::string> err, std::shared_ptr<VoxelShape> head) {
      // A failure prints nothing and is not cached, so a later getHead asks again.
      if (!err && head) cache_[name] = head;
    });
  }
}

// --- colours ---------------------------------------------------------------------------------

std::shared_ptr<VoxelShape> UIAvatar::nodeHead(const UINode& node) {
  return node.object() ? std::dynamic_pointer_cast<VoxelShape>(node.object()->findDescendant("Head")) : nullptr;
}

void UIAvatar::setSkinColor(const UINode& node, const std::optional<RgbaColor>& skin1,
                            const std::optional<RgbaColor>& skin2, const std::optional<RgbaColor>& nose,
                            const std::optional<RgbaColor>& mouth) {
  if (node.object()) avatar_.setSkinColor(*node.object(), skin1, skin2, nose, mouth);
  // ignorePlayer is true because the last line gives the player its nose and mouth colours along
  // with the skin.
  setNoseColor(node, nose, true);
  setMouthColor(node, mouth, true);
  if (auto player = localPlayer()) avatar_.setSkinColor(*player, skin1, skin2, nose, mouth);
}

void UIAvatar::setEyesColor(const UINode& node, const std::optional<RgbaColor>& color) {
  if (!color) return;
  if (auto head = nodeHead(node)) AvatarModule::writeEyes(*head, *color);
  if (auto player = localPlayer()) avatar_.setEyesColor(*player, color);
}

void UIAvatar::setNoseColor(const UINode& node, const std::optional<RgbaColor>& color, bool ignorePlayer) {
  // An absent colour leaves the shown head as it is but is still passed on for the player.
  if (auto head = nodeHead(node); head && color) head->palette().setColor(NOSE_PALETTE_INDEX, *color);
  if (ignorePlayer) return;
  if (auto player = localPlayer()) avatar_.setNoseColor(*player, color);
}

void UIAvatar::setMouthColor(const UINode& node, const std::optional<RgbaColor>& color, bool ignorePlayer) {
  if (auto head = nodeHead(node); head && color) head->palette().setColor(MOUTH_PALETTE_INDEX, *color);
  if (ignorePlayer) return;
  if (auto player = localPlayer()) avatar_.setMouthColor(*player, color);
}

}  // namespace oblar
