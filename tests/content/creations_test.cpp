/*
 * Checks the Creations screen from its rules up to whole flows: naming, templates, form layout,
 * creating, duplicating, editing and launching. The plain rule functions are tested without a
 * world; the other tests use a fixture that signs in "sam", makes the screen and opens forms
 * through its tabs and New button. Create requests are answered by hand, so a test can look at the
 * form while one is in flight or pop it before the answer. A success marks the screen's grid for
 * refresh and the list is downloaded again on the way back to it. Launches are read from the
 * platform's launch service.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "content/creations.hpp"
#include "content/world_details.hpp"
#include "platform/players.hpp"
#include "platform/world_services.hpp"
#include "tests/content/content_fixture.hpp"
#include "ui/modal.hpp"

namespace oblar::testing {
namespace {

using namespace creations;

// The message follows the text as it is typed: empty text shows the explanation, a broken rule
// shows a negative message, and a good name shows the result it will have. An item's result is the
// user name, a dot and the name in lower case with underscores, so "My Hat" gives "sam.my_hat". A
// world title is kept as typed.
TEST(CreationsRules, LiveMessages) {
  const std::string item = explanation(What::Item);
  const std::string worldText = explanation(What::World);
  struct Case {
    What what;
    std::string name;
    Message message;
  };
  // The limits are tested on both sides: 20 and 21 characters for an item, 32 and 33 bytes for a
  // world. World length counts bytes, so sixteen two-byte letters just fit and one more "a" makes
  // 33. For items "é" is refused as a first letter, since only A-Z counts.
  const Case cases[] = {
      {What::Item, "", {item, Tone::Plain}},
      {What::Item, "1abc", {"❌ Item must start with a letter (A-Z).", Tone::Negative}},
      {What::Item, "My Hat", {"✅ sam.my_hat", Tone::Positive}},
      {What::Wearable, "My Hat", {"✅ sam.my_hat", Tone::Positive}},
      {What::Item, std::string(21, 'a'), {"❌ Item name must be 20 characters or shorter.", Tone::Negative}},
      {What::Item, std::string(20, 'a'), {"✅ sam." + std::string(20, 'a'), Tone::Positive}},
      {What::Item, "a-b",
       {"❌ Item name must contain only letters (A-Z), numbers, spaces and underscores.", Tone::Negative}},
      {What::Item, "é", {"❌ Item must start with a letter (A-Z).", Tone::Negative}},
      {What::World, "", {worldText, Tone::Plain}},
      {What::World, std::string(33, 'w'), {"❌ World name must be 32 characters or shorter.", Tone::Negative}},
      // 16 two-byte letters: 32 bytes.
      {What::World, "éééééééééééééééé", {"✅ éééééééééééééééé", Tone::Positive}},
      {What::World, "ééééééééééééééééa", {"❌ World name must be 32 characters or shorter.", Tone::Negative}},
      {What::World, "My World 1", {"✅ My World 1", Tone::Positive}},
  };
  for (const auto& c : cases) EXPECT_EQ(liveMessage(c.what, c.name, "sam"), c.message) << c.name;
  // Without a user name the dot goes too, leaving just "my_hat".
  EXPECT_EQ(liveMessage(What::Item, "My Hat", ""), (Message{"✅ my_hat", Tone::Positive}));
}

// Template numbers start at 1 and wrap at both ends: after 4 of 4 comes 1, and before 1 comes 4.
TEST(CreationsRules, TemplatesAndTheirWrap) {
  const auto& wear = templates(What::Wearable, false);
  // The vector is indexed from 0, so wear[3] is template number 4, the shoes, whose category is
  // "boots".
  ASSERT_EQ(wear.size(), 4u);
  EXPECT_EQ(wear[3].shape, "official.shoes_template");
  EXPECT_EQ(wear[3].category, "boots");
  EXPECT_EQ(templates(What::Item, true)[0].button, "✨ Duplicate 📑");
  // Plain items have no category, so a create request for one leaves the field out.
  EXPECT_FALSE(templates(What::Item, false)[0].category);
  EXPECT_EQ(nextTemplate(4, 4), 1);
  EXPECT_EQ(nextTemplate(1, 4), 2);
  EXPECT_EQ(previousTemplate(1, 4), 4);
  EXPECT_EQ(previousTemplate(3, 4), 2);
  // s = min(200, h - tt - 2 ti - 2p, w - arrows - 2p); height s + tt + 2 ti + 2p.
  EXPECT_EQ(formLayout(600, 500, 30, 40, 6, 0).preview, 200);
  // 200 + 40 + 2 * 30 + 2 * 6 = 312, so the third argument is ti and the fourth is tt.
  EXPECT_EQ(formLayout(600, 500, 30, 40, 6, 0).height, 312);
  // Height is the limit here: 200 - 40 - 60 - 12 = 88.
  EXPECT_EQ(formLayout(600, 200, 30, 40, 6, 0).preview, 88);
  // Width is the limit here: 150 - 100 for the arrows - 12 = 38.
  EXPECT_EQ(formLayout(150, 500, 30, 40, 6, 100).preview, 38);
  // The height leaves 50 - 40 - 60 - 12 = -62, which is clamped to 0.
  EXPECT_EQ(formLayout(100, 50, 30, 40, 6, 0).preview, 0) << "never negative";
}

// The members initialize in the order they are declared: the local player arrives before the
// module and the screen are made, and the lists then ask for repo=sam. The screen isn't in a modal
// until show() runs.
struct CreationsTest : ::testing::Test, ContentFixture {
  PlayerObjectPtr local = world.require<Players>().arrive({1, "sam", "u-sam", true});
  Creations& module = world.require<Creations>(access());
  CreationsScreenPtr screen = module.createModalContent();
  std::shared_ptr<Modal> modal;

  void show() {
    modal = world.require<ModalModule>().create(
        screen, [] { return 900.0; }, [] { return 480.0; }, [](Modal& m, bool) { m.node()->setPos(50, 10); });
    run(0.05);
  }
  ModalContentPtr top() { return modal->contentStack().back(); }
  // Runs the tab's action as the modal does on a release, then opens the New form.
  CreationFormPtr openForm(int tab) {
    // `tab` counts from 1, while the tabs vector counts from 0. The modal is made only on the
    // first call, so a later call needs the screen back on top, which is why tests pop a form
    // before opening the next. The result is null when no form came up.
    if (!modal) show();
    auto& t = screen->tabs[static_cast<std::size_t>(tab - 1)];
    t.action(*screen->node);
    screen->newButton()->release();
    run(0.05);
    // Contents are not polymorphic: a form is the content with the form's icon.
    if (top()->icon != kFormIcon) return nullptr;
    return std::static_pointer_cast<CreationForm>(top());
  }
  // Counts every request sent so far, answered or not. The prefix "/itemdrafts?" matches list
  // downloads only, since a create request goes to "/itemdrafts" without a query.
  int draftRequests(const std::string& prefix) {
    int n = 0;
    for (const auto& r : http->sent()) n += path(r).rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  // The path, then the query's pairs in sorted order (their order carries no meaning).
  std::string query(const HttpRequest& r) {
    // For example "/a?b=2&a=1" becomes "/a a=1 b=2". A pair that occurs twice is kept once, as the
    // pairs go into a set.
    const std::string p = path(r);
    const auto q = p.find('?');
    std::set<std::string> pairs;
    std::size_t i = q == std::string::npos ? p.size() : q + 1;
    while (i < p.size()) {
      // The last pair has no & after it, so find() gives npos and min() turns that into the end of
      // the string; the loop then stops.
      const auto amp = std::min(p.find('&', i), p.size());
      pairs.insert(p.substr(i, amp - i));
      i = amp + 1;
    }
    // Without a "?" q is npos, and substr gives the whole path.
    std::string out = p.substr(0, q);
    for (const auto& pair : pairs) out += " " + pair;
    return out;
  }
  // A body that isn't a map gives an empty set, so comparing against the expected keys fails
  // instead of crashing.
  std::set<std::string> bodyKeys(const HttpRequest& r) {
    std::set<std::string> keys;
    if (auto m = bodyOf(r).asMap()) {
      for (const auto& [k, v] : m->fields) keys.insert(k);
    }
    return keys;
  }
  // "(none)" stands for a key that is absent or not text, which keeps it apart from an empty
  // string.
  std::string bodyText(const HttpRequest& r, const char* key) {
    const Value v = bodyOf(r).get(key);
    auto* t = v.asText();
    return t ? *t : "(none)";
  }
};

TEST_F(CreationsTest, ScreenTabsAndItsFirstFetch) {
  EXPECT_EQ(screen->title, "Creations");
  EXPECT_EQ(screen->icon, "🏗️");
  ASSERT_EQ(screen->tabs.size(), 3u);
  EXPECT_EQ(screen->tabs[1].label, "👕 Wearables");
  EXPECT_EQ(screen->tabs[2].shortLabel, "🌎");
  EXPECT_EQ(screen->newButton()->Text(), "✨ New ⚔️");
  show();
  // The first fetch is delayed, so the world runs past the wait before the query is read.
  run(0.25);
  EXPECT_EQ(query(http->lastSent()), "/itemdrafts category=null minBlock=1 page=1 perpage=250 repo=sam");

  // "My Worlds": the third tab's action before the content shows.
  screen->tabs[2].selected = true;
  screen->tabs[2].action(*screen->node);
  EXPECT_EQ(screen->newButton()->Text(), "✨ New 🌎");
  EXPECT_EQ(screen->newWhat(), What::World);
  EXPECT_EQ(query(http->lastSent()), "/worlddrafts category=null page=1 perpage=250 repo=sam");
  screen->tabs[1].action(*screen->node);
  EXPECT_EQ(screen->newButton()->Text(), "✨ New 👕");
  // The four categories are sent as repeated keys. The raw path is searched because query() would
  // sort them and hide their order.
  EXPECT_NE(path(http->lastSent()).find("category=hair&category=jacket&category=pants&category=boots"),
            std::string::npos);
}

TEST_F(CreationsTest, FormsOfEachKind) {
  auto form = openForm(1);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->title, "New Item");
  EXPECT_EQ(form->icon, "✨");
  EXPECT_EQ(form->createButton()->Text(), "✨ Create Item ⚔️");
  EXPECT_EQ(form->message()->Text(), explanation(What::Item));
  EXPECT_TRUE(form->input()->isFocused());
  // A plain item has a single template, so there is nothing to step through and the arrow buttons
  // aren't made.
  EXPECT_FALSE(form->previousButton());
  EXPECT_EQ(form->preview()->shape()->blockCount(), world.platform().appBundle().loadShape("official.one_cube_template")->blockCount());
  form->input()->setText("My Hat");
  EXPECT_EQ(form->message()->Text(), "✅ sam.my_hat");
  EXPECT_EQ(form->message()->Color(), theme.colorPositive);
  // The earlier good name is replaced by a bad one, so the colour has to change with the text and
  // not just be set once.
  form->input()->setText("1abc");
  EXPECT_EQ(form->message()->Color(), theme.colorNegative);
  // Leaves the item form so that the screen and its New button are on top for the world form.
  modal->pop();

  auto worldForm = openForm(3);
  EXPECT_EQ(worldForm->title, "New World");
  EXPECT_EQ(worldForm->createButton()->Text(), "✨ Create World 🌎");
  EXPECT_EQ(worldForm->input()->placeholder()->Text(), "World Name?");
}

// Positions are measured from the bottom, so the form fills from its height downwards: preview, p,
// input, paddingBig, message. The wearable form is used because it has arrows as well.
TEST_F(CreationsTest, FormLayoutKeepsABandFreeBelowTheMessage) {
  auto form = openForm(2);
  const auto& n = form->formNode();
  const double p = theme.padding;
  const double ti = form->input()->Height();
  const double tt = form->message()->Height();
  const double s = form->preview()->Height();
  EXPECT_LE(s, 200);
  EXPECT_LE(n->Width(), 600);
  // The second ti is the free band. With the positions checked below, the message's lower edge
  // ends up at ti + p - paddingBig.
  EXPECT_DOUBLE_EQ(n->Height(), s + ti + tt + 2 * p + ti);
  EXPECT_DOUBLE_EQ(form->preview()->pos().y, n->Height() - s);
  // Compares centres, with a tolerance because the halves are rounded floating-point values.
  EXPECT_NEAR(form->preview()->pos().x + form->preview()->Width() / 2, n->Width() / 2, 1e-9);
  EXPECT_DOUBLE_EQ(form->input()->pos().y + ti, n->Height() - s - p);
  EXPECT_DOUBLE_EQ(form->message()->pos().y + tt, form->input()->pos().y - theme.paddingBig);
  // The arrows are as tall as the preview, and the next arrow ends at the form's right edge.
  EXPECT_DOUBLE_EQ(form->previousButton()->Height(), s);
  EXPECT_DOUBLE_EQ(form->nextButton()->pos().x + form->nextButton()->Width(), n->Width());
}

// Each arrow press swaps template, button label and preview together. The name stays in the input,
// but the message returns to the explanation until the next edit.
TEST_F(CreationsTest, WearableArrowsWrapAndResetTheMessage) {
  auto form = openForm(2);
  EXPECT_EQ(form->title, "New Item");
  const std::vector<std::string> labels{"✨ Create Hair 🙂", "✨ Create Jacket 👕", "✨ Create Pants 👖",
                                        "✨ Create Shoes 👞"};
  EXPECT_EQ(form->createButton()->Text(), labels[0]);
  form->input()->setText("Cap");
  // After k presses the label is number k % 4 counted from 0, so the fourth press wraps round to
  // hair.
  for (int k = 1; k <= 4; ++k) {
    form->nextButton()->release();
    EXPECT_EQ(form->createButton()->Text(), labels[static_cast<std::size_t>(k % 4)]);
    EXPECT_EQ(form->message()->Text(), explanation(What::Item)) << "even with a name typed";
    EXPECT_EQ(form->message()->Color(), theme.textColor);
  }
  // Four presses forward ended on template 1, so one step back wraps to 4, the shoes.
  form->previousButton()->release();
  EXPECT_EQ(form->currentCategory(), 4);
  EXPECT_EQ(form->createButton()->Text(), labels[3]);
  const double size = form->preview()->Height();
  EXPECT_EQ(form->preview()->shape()->blockCount(),
            world.platform().appBundle().loadShape("official.shoes_template")->blockCount());
  EXPECT_DOUBLE_EQ(form->preview()->Height(), size);

  form->input()->setText("Cap");
  form->createButton()->release();
  const auto& r = http->lastSent();
  EXPECT_EQ(path(r), "/itemdrafts");
  // The request carries only the name and the category of the template shown; "Cap" is sent in
  // lower case.
  EXPECT_EQ(bodyKeys(r), (std::set<std::string>{"name", "category"}));
  EXPECT_EQ(bodyText(r, "category"), "boots");
  EXPECT_EQ(bodyText(r, "name"), "cap");
}

// Covers the form in each state: refused before sending, waiting for an answer, and open again
// after an error, with the typed name kept.
TEST_F(CreationsTest, CreateChecksFirstAndShowsRefusals) {
  auto form = openForm(1);
  const std::size_t before = http->sent().size();
  form->createButton()->release();
  EXPECT_EQ(http->sent().size(), before) << "an empty name sends nothing";
  EXPECT_EQ(form->message()->Text(), "❌ Item name can't be empty.");

  form->input()->setText("My Hat");
  form->createButton()->release();
  EXPECT_EQ(form->message()->Text(), "Creating...");
  // The button and the input stay disabled while the request is in flight, so a second one can't
  // start and the name can't change under it.
  EXPECT_TRUE(form->createButton()->disabled());
  EXPECT_TRUE(form->input()->disabled());
  // No category key at all for a plain item, not an empty one.
  EXPECT_EQ(bodyKeys(http->lastSent()), std::set<std::string>{"name"});
  EXPECT_EQ(bodyText(http->lastSent(), "name"), "my_hat");

  struct Case {
    int status;
    const char* text;
  };
  // Both answers carry the same body, which says 409, yet the texts differ, so the message follows
  // the HTTP status and not the body.
  for (auto c : {Case{409, "❌ You already have an item with that name!"}, Case{500, "❌ Sorry, there's been an error."}}) {
    // The first round uses the request already in flight. In the second the form has come back
    // from the 409, so Create has to be pressed again.
    if (!form->creating()) form->createButton()->release();
    ASSERT_TRUE(answer("/itemdrafts", c.status, R"({"error":{"status":409,"message":"taken"}})"));
    frame();
    EXPECT_EQ(form->message()->Text(), c.text);
    EXPECT_EQ(form->message()->Color(), theme.colorNegative);
    EXPECT_FALSE(form->createButton()->disabled());
    EXPECT_FALSE(form->input()->disabled());
    EXPECT_EQ(form->input()->Text(), "My Hat");
  }
  // Nothing was created, so the list needs no new download.
  EXPECT_FALSE(screen->gridNeedRefresh);

  modal->pop();
  auto worldForm = openForm(3);
  worldForm->createButton()->release();
  EXPECT_EQ(worldForm->message()->Text(), "❌ World name can't be empty.");
  worldForm->input()->setText("My World 1");
  worldForm->createButton()->release();
  EXPECT_EQ(path(http->lastSent()), "/worlddrafts");
  EXPECT_EQ(bodyKeys(http->lastSent()), std::set<std::string>{"title"});
  // A world's name goes out under "title", unchanged, where an item's goes under "name" in its
  // normalized form.
  EXPECT_EQ(bodyText(http->lastSent(), "title"), "My World 1");
  answer("/worlddrafts", 409, "");
  frame();
  EXPECT_EQ(worldForm->message()->Text(), "❌ Sorry, there's been an error.") << "a world 409 is generic";
}

// Popping the form doesn't cancel its create request. The answer still has to be handled, but
// without touching the screen the user has moved on to.
TEST_F(CreationsTest, AnswersAfterTheFormWasPopped) {
  auto form = openForm(1);
  form->input()->setText("Lamp");
  form->createButton()->release();
  modal->pop();
  answer("/itemdrafts", 500, "");
  frame();
  EXPECT_FALSE(screen->gridNeedRefresh) << "a failure is dropped";

  form = openForm(1);
  form->input()->setText("Lamp");
  form->createButton()->release();
  modal->pop();
  // Taken after the pop, so details pushed by the late answer would show as a greater depth.
  const std::size_t depth = modal->contentStack().size();
  answer("/itemdrafts", 200, R"({"id":"i9","repo":"sam","name":"lamp"})");
  frame();
  EXPECT_TRUE(screen->gridNeedRefresh) << "a success still marks the list";
  EXPECT_EQ(modal->contentStack().size(), depth) << "and pushes nothing";
}

}  // namespace
}  // namespace oblar::testing

namespace oblar::testing {
namespace {

using namespace creations;

// The screen shown with one own item and one own world in its lists.
struct CreationsDetailsTest : CreationsTest {
  // Shows the items tab with `sam.lamp` loaded; gives its cell.
  GridCellPtr itemCell(const char* category = nullptr) {
    // The order matters: the list request must have gone out before it can be answered, and the
    // item's load must be waiting before it can be released. The run after each step gives the
    // grid time to react.
    show();
    run(0.25);
    storeItem("sam.lamp");
    // With "hair" the record ends in ,"category":"hair"}; without a category the field is left
    // out, not sent empty.
    std::string cat = category ? std::string(R"(,"category":")") + category + "\"" : "";
    EXPECT_TRUE(answer("/itemdrafts", 200, R"({"results":[{"id":"i1","repo":"sam","name":"lamp")" + cat + "}]}"));
    run(0.05);
    items.release("sam.lamp");
    run(0.05);
    auto cell = screen->grid()->cells()[0];
    EXPECT_TRUE(cell->loaded);
    return cell;
  }
  GridCellPtr worldCell() {
    show();
    // The tab's action sends the worlds request at once, so no run past the first fetch's delay is
    // needed here.
    screen->tabs[2].action(*screen->node);
    EXPECT_TRUE(answer("/worlddrafts", 200, R"({"worlds":[{"id":"w1","title":"Old Title"}]})"));
    run(0.05);
    auto cell = screen->grid()->cells()[0];
    // A world cell counts as loaded with no item file released, unlike the item cell above.
    EXPECT_TRUE(cell->loaded);
    return cell;
  }
  void open(const GridCellPtr& cell) {
    cell->frame->press();
    cell->frame->release();
    run(0.05);
  }
  std::vector<std::string> texts(const ModalContent::Elements& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->Text());
    return out;
  }
  std::vector<LaunchRequest> launches() { return platform.launchService().requests(); }
  // Works only when the latest launch is an item edit, as std::get throws for another kind. With
  // no launch the expectation fails and an empty request is returned, so the test can go on.
  EditItemRequest lastEdit() {
    EXPECT_FALSE(launches().empty());
    return launches().empty() ? EditItemRequest{} : std::get<EditItemRequest>(launches().back());
  }
  // Types a name and presses Create on the top form.
  CreationFormPtr submit(const std::string& name) {
    // The cast is unchecked, so a form has to be on top when this is called. The request is left
    // in flight for the test to answer.
    auto form = std::static_pointer_cast<CreationForm>(top());
    form->input()->setText(name);
    form->createButton()->release();
    return form;
  }
};

// Follows one item through edit, a failing export and a duplicate. The original has the category
// "hair", which makes it visible where the category is carried along and where it isn't.
TEST_F(CreationsDetailsTest, AnOpenedItemEditsExportsAndDuplicates) {
  auto cell = itemCell("hair");
  open(cell);
  auto content = top();
  EXPECT_EQ(content->title, "Item");
  EXPECT_EQ(content->icon, "⚔️");
  EXPECT_EQ(texts(content->bottomLeft()), (std::vector<std::string>{"📑 Duplicate", "📤"}));
  EXPECT_EQ(texts(content->bottomRight()), std::vector<std::string>{"✏️ Edit"});
  content->bottomRight()[0]->release();
  EXPECT_EQ(lastEdit().itemFullName, "sam.lamp");
  EXPECT_EQ(lastEdit().category, "hair") << "the record's category";

  // Set before the export is pressed, so the save fails. The attempt is still recorded and its
  // error goes to the console.
  device.saveError = "the disk is full";
  content->bottomLeft()[1]->release();
  while (items.release("sam.lamp")) frame();
  run(0.05);
  ASSERT_EQ(device.saves.size(), 1u);
  EXPECT_EQ(world.console().last(), "Error: the disk is full");

  // The details stay usable after the failed export, and Duplicate opens the form on top of them.
  content->bottomLeft()[0]->release();
  run(0.05);
  auto form = std::static_pointer_cast<CreationForm>(top());
  ASSERT_EQ(top()->icon, kFormIcon);
  EXPECT_EQ(form->title, "Duplicate Item");
  EXPECT_EQ(form->createButton()->Text(), "✨ Duplicate 📑");
  while (items.release("sam.lamp")) frame();
  frame();
  // Three blocks is what storeItem() makes by default, so the preview comes from sam.lamp.
  EXPECT_EQ(form->preview()->shape()->blockCount(), 3u) << "the duplicated item replaces the template";
  submit("Lamp Two");
  const auto& r = http->lastSent();
  EXPECT_EQ(path(r), "/itemdrafts");
  // "original" names the item to copy. No category goes along, though the original has one.
  EXPECT_EQ(bodyKeys(r), (std::set<std::string>{"name", "original"}));
  EXPECT_EQ(bodyText(r, "original"), "sam.lamp");
  answer("/itemdrafts", 200, R"({"id":"i2","repo":"sam","name":"lamp_two"})");
  frame();
  auto created = top();
  EXPECT_EQ(created->title, "Item");
  EXPECT_EQ(texts(created->bottomLeft()), std::vector<std::string>{"📑 Duplicate"}) << "no export";
  // Edit now targets the new item under the name from the answer, not the original.
  created->bottomRight()[0]->release();
  EXPECT_EQ(lastEdit().itemFullName, "sam.lamp_two");
  EXPECT_EQ(lastEdit().category, "") << "a duplicate launches without category";
}

TEST_F(CreationsDetailsTest, ANewWearableReplacesItsFormAndTheBackStepDownloadsAgain) {
  show();
  run(0.25);
  // Answers the screen's first download with an empty list, so no item cell or load plays a part
  // in what follows.
  answer("/itemdrafts", 200, R"({"results":[]})");
  auto form = openForm(2);
  form->nextButton()->release();  // jacket
  // Counted with the form on top. An equal depth after the answer means the details took the
  // form's place, so a pop from there leads straight to the list.
  const std::size_t depth = modal->contentStack().size();
  submit("Red Coat");
  answer("/itemdrafts", 200, R"({"id":"i3","repo":"sam","name":"red_coat","created":"2024-05-01T10:00:00Z"})");
  frame();
  EXPECT_TRUE(screen->gridNeedRefresh);
  EXPECT_EQ(modal->contentStack().size(), depth) << "no back step to the form";
  auto details = top();
  EXPECT_EQ(details->title, "Item");
  details->bottomRight()[0]->release();
  EXPECT_EQ(lastEdit().itemFullName, "sam.red_coat");
  // The answer has no category field, so the form's own choice must be passed on to the details.
  EXPECT_EQ(lastEdit().category, "jacket") << "the category chosen in the form";

  const int before = draftRequests("/itemdrafts?");
  // Coming back to a marked screen clears the mark and sends exactly one list request, for the tab
  // that was selected before.
  modal->pop();
  EXPECT_EQ(top().get(), screen.get());
  EXPECT_FALSE(screen->gridNeedRefresh);
  EXPECT_EQ(draftRequests("/itemdrafts?"), before + 1) << "the list is downloaded again";
  EXPECT_NE(path(http->lastSent()).find("category=hair"), std::string::npos) << "still the wearables tab";
}

TEST_F(CreationsDetailsTest, WorldsEditTheirCodeAndFollowARename) {
  auto cell = worldCell();
  open(cell);
  auto content = top();
  EXPECT_EQ(content->title, "Old Title");
  EXPECT_EQ(texts(content->bottomRight()), (std::vector<std::string>{"🤓 Code", "✏️ Edit"}));
  // Edit is pressed before Code, so the first launch is the world edit and the second the code
  // edit, both with the cell's id.
  content->bottomRight()[1]->release();
  content->bottomRight()[0]->release();
  ASSERT_EQ(launches().size(), 2u);
  EXPECT_EQ(std::get<EditWorldRequest>(launches()[0]).worldID, "w1");
  EXPECT_EQ(std::get<EditWorldCodeRequest>(launches()[1]).worldID, "w1");

  auto details = std::static_pointer_cast<WorldDetails>(content);
  ASSERT_TRUE(details->onContentUpdate);
  // Only the title is filled in, which is all that this rename needs.
  WorldRecord renamed;
  renamed.title = "New Title";
  // Calls the callback directly, as the details would after a rename. It updates the open title
  // and marks the list, which still holds the old one.
  details->onContentUpdate(renamed);
  EXPECT_EQ(content->title, "New Title");
  EXPECT_TRUE(screen->gridNeedRefresh);
}

// A world made in the form goes directly to its details, built from the answer to the create
// request and not from a cell of the grid.
TEST_F(CreationsDetailsTest, ANewWorldShowsItsDetailsWithTheWorldIcon) {
  show();
  auto form = openForm(3);
  submit("My World 1");
  answer("/worlddrafts", 200, R"({"id":"w7","title":"My World 1","created":"2024-05-01T10:00:00Z"})");
  frame();
  auto details = std::static_pointer_cast<WorldDetails>(top());
  // The icon tells these details apart from a form that is still on top, which the cast can't do.
  ASSERT_EQ(top()->icon, "🌎");
  EXPECT_EQ(details->title, "My World 1");
  EXPECT_FALSE(details->onContentUpdate) << "a rename there keeps the title";
  ASSERT_TRUE(details->elements().shape);
  EXPECT_EQ(details->cell()->id, "w7");
  // The answer has no description, and the cell holds an empty string instead of an unset value.
  EXPECT_EQ(details->cell()->description, "");
  details->bottomRight()[1]->release();
  EXPECT_EQ(std::get<EditWorldRequest>(launches().back()).worldID, "w7");
}

TEST_F(CreationsDetailsTest, RefusedLaunchesArePrinted) {
  show();
  // The cell is built by hand because its name must not parse as an item reference.
  auto cell = std::make_shared<GridCell>();
  cell->type = "item";
  cell->itemFullName = "not a reference";
  auto content = screen->itemContent(cell, std::nullopt, false);
  content->bottomRight()[0]->release();
  // The refusal happens before anything is recorded by the launch service, and the user gets a
  // console line instead of an exception.
  EXPECT_TRUE(launches().empty());
  // rfind with position 0 tests for a prefix, so the wording after the mark is left open.
  EXPECT_EQ(world.console().last().rfind("❌ ", 0), 0u) << world.console().last();
}

}  // namespace
}  // namespace oblar::testing
