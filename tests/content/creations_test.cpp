#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "content/creations.hpp"
#include "platform/players.hpp"
#include "platform/world_services.hpp"
#include "tests/content/content_fixture.hpp"
#include "ui/modal.hpp"

namespace oblar::testing {
namespace {

using namespace creations;

TEST(CreationsRules, LiveMessages) {
  const std::string item = explanation(What::Item);
  const std::string worldText = explanation(What::World);
  struct Case {
    What what;
    std::string name;
    Message message;
  };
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
  EXPECT_EQ(liveMessage(What::Item, "My Hat", ""), (Message{"✅ my_hat", Tone::Positive}));
}

TEST(CreationsRules, TemplatesAndTheirWrap) {
  const auto& wear = templates(What::Wearable, false);
  ASSERT_EQ(wear.size(), 4u);
  EXPECT_EQ(wear[3].shape, "official.shoes_template");
  EXPECT_EQ(wear[3].category, "boots");
  EXPECT_EQ(templates(What::Item, true)[0].button, "✨ Duplicate 📑");
  EXPECT_FALSE(templates(What::Item, false)[0].category);
  EXPECT_EQ(nextTemplate(4, 4), 1);
  EXPECT_EQ(nextTemplate(1, 4), 2);
  EXPECT_EQ(previousTemplate(1, 4), 4);
  EXPECT_EQ(previousTemplate(3, 4), 2);
  // s = min(200, h - tt - 2 ti - 2p, w - arrows - 2p); height s + tt + 2 ti + 2p.
  EXPECT_EQ(formLayout(600, 500, 30, 40, 6, 0).preview, 200);
  EXPECT_EQ(formLayout(600, 500, 30, 40, 6, 0).height, 312);
  EXPECT_EQ(formLayout(600, 200, 30, 40, 6, 0).preview, 88);
  EXPECT_EQ(formLayout(150, 500, 30, 40, 6, 100).preview, 38);
  EXPECT_EQ(formLayout(100, 50, 30, 40, 6, 0).preview, 0) << "never negative";
}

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
    if (!modal) show();
    auto& t = screen->tabs[static_cast<std::size_t>(tab - 1)];
    t.action(*screen->node);
    screen->newButton()->release();
    run(0.05);
    // Contents are not polymorphic: a form is the content with the form's icon.
    if (top()->icon != kFormIcon) return nullptr;
    return std::static_pointer_cast<CreationForm>(top());
  }
  int draftRequests(const std::string& prefix) {
    int n = 0;
    for (const auto& r : http->sent()) n += path(r).rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  // The path, then the query's pairs in sorted order (their order carries no meaning).
  std::string query(const HttpRequest& r) {
    const std::string p = path(r);
    const auto q = p.find('?');
    std::set<std::string> pairs;
    std::size_t i = q == std::string::npos ? p.size() : q + 1;
    while (i < p.size()) {
      const auto amp = std::min(p.find('&', i), p.size());
      pairs.insert(p.substr(i, amp - i));
      i = amp + 1;
    }
    std::string out = p.substr(0, q);
    for (const auto& pair : pairs) out += " " + pair;
    return out;
  }
  std::set<std::string> bodyKeys(const HttpRequest& r) {
    std::set<std::string> keys;
    if (auto m = bodyOf(r).asMap()) {
      for (const auto& [k, v] : m->fields) keys.insert(k);
    }
    return keys;
  }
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
  EXPECT_FALSE(form->previousButton());
  EXPECT_EQ(form->preview()->shape()->blockCount(), world.platform().appBundle().loadShape("official.one_cube_template")->blockCount());
  form->input()->setText("My Hat");
  EXPECT_EQ(form->message()->Text(), "✅ sam.my_hat");
  EXPECT_EQ(form->message()->Color(), theme.colorPositive);
  form->input()->setText("1abc");
  EXPECT_EQ(form->message()->Color(), theme.colorNegative);
  modal->pop();

  auto worldForm = openForm(3);
  EXPECT_EQ(worldForm->title, "New World");
  EXPECT_EQ(worldForm->createButton()->Text(), "✨ Create World 🌎");
  EXPECT_EQ(worldForm->input()->placeholder()->Text(), "World Name?");
}

TEST_F(CreationsTest, FormLayoutKeepsABandFreeBelowTheMessage) {
  auto form = openForm(2);
  const auto& n = form->formNode();
  const double p = theme.padding;
  const double ti = form->input()->Height();
  const double tt = form->message()->Height();
  const double s = form->preview()->Height();
  EXPECT_LE(s, 200);
  EXPECT_LE(n->Width(), 600);
  EXPECT_DOUBLE_EQ(n->Height(), s + ti + tt + 2 * p + ti);
  EXPECT_DOUBLE_EQ(form->preview()->pos().y, n->Height() - s);
  EXPECT_NEAR(form->preview()->pos().x + form->preview()->Width() / 2, n->Width() / 2, 1e-9);
  EXPECT_DOUBLE_EQ(form->input()->pos().y + ti, n->Height() - s - p);
  EXPECT_DOUBLE_EQ(form->message()->pos().y + tt, form->input()->pos().y - theme.paddingBig);
  EXPECT_DOUBLE_EQ(form->previousButton()->Height(), s);
  EXPECT_DOUBLE_EQ(form->nextButton()->pos().x + form->nextButton()->Width(), n->Width());
}

TEST_F(CreationsTest, WearableArrowsWrapAndResetTheMessage) {
  auto form = openForm(2);
  EXPECT_EQ(form->title, "New Item");
  const std::vector<std::string> labels{"✨ Create Hair 🙂", "✨ Create Jacket 👕", "✨ Create Pants 👖",
                                        "✨ Create Shoes 👞"};
  EXPECT_EQ(form->createButton()->Text(), labels[0]);
  form->input()->setText("Cap");
  for (int k = 1; k <= 4; ++k) {
    form->nextButton()->release();
    EXPECT_EQ(form->createButton()->Text(), labels[static_cast<std::size_t>(k % 4)]);
    EXPECT_EQ(form->message()->Text(), explanation(What::Item)) << "even with a name typed";
    EXPECT_EQ(form->message()->Color(), theme.textColor);
  }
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
  EXPECT_EQ(bodyKeys(r), (std::set<std::string>{"name", "category"}));
  EXPECT_EQ(bodyText(r, "category"), "boots");
  EXPECT_EQ(bodyText(r, "name"), "cap");
}

TEST_F(CreationsTest, CreateChecksFirstAndShowsRefusals) {
  auto form = openForm(1);
  const std::size_t before = http->sent().size();
  form->createButton()->release();
  EXPECT_EQ(http->sent().size(), before) << "an empty name sends nothing";
  EXPECT_EQ(form->message()->Text(), "❌ Item name can't be empty.");

  form->input()->setText("My Hat");
  form->createButton()->release();
  EXPECT_EQ(form->message()->Text(), "Creating...");
  EXPECT_TRUE(form->createButton()->disabled());
  EXPECT_TRUE(form->input()->disabled());
  EXPECT_EQ(bodyKeys(http->lastSent()), std::set<std::string>{"name"});
  EXPECT_EQ(bodyText(http->lastSent(), "name"), "my_hat");

  struct Case {
    int status;
    const char* text;
  };
  for (auto c : {Case{409, "❌ You already have an item with that name!"}, Case{500, "❌ Sorry, there's been an error."}}) {
    if (!form->creating()) form->createButton()->release();
    ASSERT_TRUE(answer("/itemdrafts", c.status, R"({"error":{"status":409,"message":"taken"}})"));
    frame();
    EXPECT_EQ(form->message()->Text(), c.text);
    EXPECT_EQ(form->message()->Color(), theme.colorNegative);
    EXPECT_FALSE(form->createButton()->disabled());
    EXPECT_FALSE(form->input()->disabled());
    EXPECT_EQ(form->input()->Text(), "My Hat");
  }
  EXPECT_FALSE(screen->gridNeedRefresh);

  modal->pop();
  auto worldForm = openForm(3);
  worldForm->createButton()->release();
  EXPECT_EQ(worldForm->message()->Text(), "❌ World name can't be empty.");
  worldForm->input()->setText("My World 1");
  worldForm->createButton()->release();
  EXPECT_EQ(path(http->lastSent()), "/worlddrafts");
  EXPECT_EQ(bodyKeys(http->lastSent()), std::set<std::string>{"title"});
  EXPECT_EQ(bodyText(http->lastSent(), "title"), "My World 1");
  answer("/worlddrafts", 409, "");
  frame();
  EXPECT_EQ(worldForm->message()->Text(), "❌ Sorry, there's been an error.") << "a world 409 is generic";
}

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
  const std::size_t depth = modal->contentStack().size();
  answer("/itemdrafts", 200, R"({"id":"i9","repo":"sam","name":"lamp"})");
  frame();
  EXPECT_TRUE(screen->gridNeedRefresh) << "a success still marks the list";
  EXPECT_EQ(modal->contentStack().size(), depth) << "and pushes nothing";
}

}  // namespace
}  // namespace oblar::testing
