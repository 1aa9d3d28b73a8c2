#include "core/cleanup.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene_object.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

MapPtr newMap() { return std::make_shared<ValueMap>(); }
ListPtr newList() { return std::make_shared<ValueList>(); }

bool isEmpty(const Value& v) {
  if (auto m = v.asMap()) return m->fields.empty() && (!m->meta || m->meta->fields.empty());
  return v.asList()->items.empty();
}

TEST(Cleanup, NestedTablesAreAllEmptied) {
  testing::WorldFixture f;
  auto a = Value::map({{"x", 1}});
  auto yTable = Value::map({{"z", 2}});
  auto b = Value::map({{"y", yTable}});
  auto t = Value::map({{"a", a}, {"b", b}, {"c", 3}});
  f.world.require<Cleanup>()(t);
  for (const auto& v : {t, a, b, yTable}) EXPECT_TRUE(isEmpty(v));
}

TEST(Cleanup, CyclesAndSharedTablesEnd) {
  // Each case builds tables that refer to each other; all of them end empty.
  using Build = std::vector<Value> (*)();
  const Build cases[] = {
      [] {  // refers to itself
        auto t = newMap();
        t->set("self", t);
        return std::vector<Value>{t};
      },
      [] {  // a nested table refers back
        auto t = newMap(), n = newMap();
        t->set("n", n);
        n->set("back", t);
        return std::vector<Value>{t, n};
      },
      [] {  // a list holding itself and a map that holds the list
        auto l = newList();
        auto m = newMap();
        m->set("list", l);
        l->items = {Value(l), Value(m), Value(m)};
        return std::vector<Value>{l, m};
      },
      [] {  // reachable along two paths
        auto t = newMap();
        auto shared = Value::map({{"k", 1}});
        t->set("p", Value::map({{"s", shared}}));
        t->set("q", Value::list({shared, shared}));
        return std::vector<Value>{t, t->get("p"), t->get("q"), shared};
      },
      [] {  // a behaviour record, also reachable as a value, holding a table and the table itself
        auto t = newMap(), meta = newMap();
        t->meta = meta;
        meta->set("index", Value::map({{"k", 1}}));
        meta->set("owner", t);
        t->set("meta", meta);
        t->set("sibling", Value::map({{"m", Value(meta)}}));
        return std::vector<Value>{t, meta, meta->get("index"), t->get("sibling")};
      },
      [] {  // two maps sharing one behaviour record
        auto t = newMap(), u = newMap(), meta = newMap();
        t->meta = u->meta = meta;
        meta->set("u", u);
        u->set("t", t);
        t->set("u", u);
        return std::vector<Value>{t, u, meta};
      },
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto tables = cases[i]();
    cleanup(tables[0]);
    for (const auto& v : tables) EXPECT_TRUE(isEmpty(v)) << "case " << i << ": " << v.debugString();
  }
}

TEST(Cleanup, BehaviourRecordStaysAttachedAndValuesAreOnlyDropped) {
  testing::WorldFixture f;
  auto obj = SceneObject::create("kept");
  f.world.root()->addChild(obj);
  auto t = newMap();
  t->meta = newMap();
  t->meta->set("name", "Thing");
  t->set("object", Value(obj));
  t->set("fn", Value::function([](const Args&) { return Value(); }));
  cleanup(t);
  EXPECT_TRUE(isEmpty(t));
  EXPECT_NE(t->meta, nullptr);
  EXPECT_EQ(obj->parent(), f.world.root());
}

TEST(Cleanup, NonTablesDoNothing) {
  cleanup(Value());
  cleanup(Value(3));
  auto obj = SceneObject::create();
  cleanup(Value(obj));
  SUCCEED();
}

TEST(Cleanup, VeryDeepChainWithoutRecursion) {
  // A chain through map fields, list items and behaviour records, 200000 tables deep. The
  // tables are kept so each can be checked; once empty they are freed one by one.
  constexpr int kDepth = 200'000;
  std::vector<Value> tables;
  tables.reserve(kDepth);
  Value head = newMap();
  tables.push_back(head);
  for (int i = 1; i < kDepth; ++i) {
    const Value& prev = tables.back();
    Value next = (i % 3 == 0) ? Value(newList()) : Value(newMap());
    if (auto l = prev.asList()) {
      l->items.push_back(next);
    } else if (i % 2 == 1) {
      prev.asMap()->set("next", next);
    } else {
      prev.asMap()->meta = newMap();
      prev.asMap()->meta->set("next", next);
    }
    tables.push_back(next);
  }
  cleanup(head);
  std::size_t notEmpty = 0;
  for (const auto& v : tables) notEmpty += isEmpty(v) ? 0 : 1;
  EXPECT_EQ(notEmpty, 0u);
}

}  // namespace
}  // namespace oblar
