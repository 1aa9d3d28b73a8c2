// The copy market's sample answers: one item, its copies and their history.
#include "core/api_answer.hpp"
#include "core/system_api.hpp"

namespace oblar {

using namespace apianswer;

namespace {

// The samples share this item and these parties, so an owner in one answer can be matched with a
// buyer or seller in another.
const CopyItemRef kItem{"5e3b8f0a-1c2d-4e5f-8a9b-0c1d2e3f4a5b", "oblar.golden_sword"};
const CopyParty kMinter{"0b9e6c1a-2f3d-4a5b-9c8d-7e6f5a4b3c2d", "oblar"};
const CopyParty kAda{"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d", "ada"};
const CopyParty kBob{"2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e", "bob"};
const CopyParty kCyd{"3c4d5e6f-7a8b-4c9d-0e1f-2a3b4c5d6e7f", "cyd"};

// Fills in a price every time; a caller whose copy is not for sale has to reset listingPrice
// afterwards.
CopyListing listing(std::string id, double copyId, double price, CopyParty owner, std::string createdAt) {
  CopyListing l;
  l.id = std::move(id);
  l.item = kItem;
  l.copyId = copyId;
  l.listingPrice = price;
  l.owner = std::move(owner);
  l.createdAt = std::move(createdAt);
  return l;
}

// The values are passed by position. from and to share a type, as do amount and copy, so swapping
// either pair would still compile.
CopyTransaction transaction(std::string id, CopyParty from, CopyParty to, double amount, std::string action,
                            double copy, std::string date) {
  return {std::move(id), std::move(from), std::move(to), amount, std::move(action), kItem, copy, std::move(date)};
}

}  // namespace

// Item ID and filters are ignored: every call gives copies 1, 4 and 7, oldest listing first.
void SystemApi::getCopies(std::string_view, const Value&, ErrCallback<std::vector<CopyListing>> callback) {
  call(callback, std::nullopt,
       std::vector<CopyListing>{
           listing("6f1e2d3c-4b5a-4968-8776-655443322110", 1, 120, kAda, "2023-05-02 10:15:30.120"),
           listing("7a2b3c4d-5e6f-4a1b-9c2d-3e4f5a6b7c8d", 4, 150, kBob, "2023-05-03 08:01:12.004"),
           listing("8b3c4d5e-6f7a-4b2c-8d3e-4f5a6b7c8d9e", 7, 200, kCyd, "2023-05-04 19:44:02.950"),
       });
}

// Answers with bob's copy 4 at 150, as in getCopies but under another listing ID, whatever price
// was passed.
void SystemApi::listCopy(std::string_view, double, double, ErrCallback<CopyListing> callback) {
  CopyListing l = listing("9c4d5e6f-7a8b-4c3d-9e4f-5a6b7c8d9e0f", 4, 150, kBob, "2023-05-03 08:01:12.004");
  // Fixed at seven days after createdAt, 3 May to 10 May; the duration argument plays no part.
  l.endListing = "2023-05-10 08:01:12.004";
  call(callback, std::nullopt, std::move(l));
}

void SystemApi::mintCopy(std::string_view, ErrCallback<CopyListing> callback) {
  CopyListing l = listing("0d5e6f7a-8b9c-4d4e-8f5a-6b7c8d9e0f1a", 8, 0, kMinter, "2023-05-05 12:00:00.000");
  // Clears the 0 passed above, so the new copy has no price at all instead of a price of 0.
  l.listingPrice.reset();
  call(callback, std::nullopt, std::move(l));
}

// Continues the getCopies sample: copy 1, listed there by ada for 120, now belongs to bob and has
// no price. Its transactions run newest first, so the buy for 120 precedes the mint, whose date
// equals createdAt.
void SystemApi::buyCopy(std::string_view, ErrCallback<CopyListing> callback) {
  CopyListing l = listing("6f1e2d3c-4b5a-4968-8776-655443322110", 1, 0, kBob, "2023-05-01 09:00:00.000");
  l.listingPrice.reset();
  l.latestTransactions = {
      transaction("a1b2c3d4-e5f6-4a7b-8c9d-e0f1a2b3c4d5", kAda, kBob, 120, "buy", 1, "2023-05-06 14:22:10.300"),
      transaction("b2c3d4e5-f6a7-4b8c-9d0e-f1a2b3c4d5e6", kMinter, kAda, 100, "mint", 1, "2023-05-01 09:00:00.000"),
  };
  call(callback, std::nullopt, std::move(l));
}

void SystemApi::listItem(double, double, ErrCallback<ListedItem> callback) {
  ListedItem item;
  item.id = "c3d4e5f6-a7b8-4c9d-8e0f-a1b2c3d4e5f6";
  item.itemId = kItem.id;
  item.itemSlug = kItem.slug;
  item.owner = kMinter;
  // The mint has kMinter on both sides and an amount of 0, as nobody bought the copy.
  CopyTransaction mint =
      transaction("d4e5f6a7-b8c9-4d0e-9f1a-b2c3d4e5f6a7", kMinter, kMinter, 0, "mint", 1, "2023-05-01 09:00:00.000");
  // Replaces the full item reference that transaction() put in with the slug alone.
  mint.item = kItem.slug;
  item.latestTransactions = {mint};
  item.copyId = 1;
  item.createdAt = "2023-05-01 09:00:00.000";
  call(callback, std::nullopt, std::move(item));
}

// Newest first, and each seller is the receiver of the entry below: kMinter to ada, ada to bob,
// bob to cyd. The last two entries repeat those of buyCopy, IDs included, so a change to one list
// belongs in the other.
void SystemApi::getCopyTransactions(std::string_view, ErrCallback<std::vector<CopyTransaction>> callback) {
  call(callback, std::nullopt,
       std::vector<CopyTransaction>{
           transaction("e5f6a7b8-c9d0-4e1f-8a2b-c3d4e5f6a7b8", kBob, kCyd, 140, "buy", 1, "2023-05-08 17:30:45.500"),
           transaction("a1b2c3d4-e5f6-4a7b-8c9d-e0f1a2b3c4d5", kAda, kBob, 120, "buy", 1, "2023-05-06 14:22:10.300"),
           transaction("b2c3d4e5-f6a7-4b8c-9d0e-f1a2b3c4d5e6", kMinter, kAda, 100, "mint", 1, "2023-05-01 09:00:00.000"),
       });
}

// Reports success with an empty list, which differs from an absent result.
void SystemApi::getTransactions(ErrCallback<std::vector<CopyTransaction>> callback) {
  call(callback, std::nullopt, std::vector<CopyTransaction>{});
}

}  // namespace oblar
