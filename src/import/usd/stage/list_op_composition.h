#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "import/usd/layer/value.h"

namespace orvanel::import::usd {

/// An item of a composed list with the number of the opinion (layer) that brought it.
template <typename T>
struct SourcedItem {
  T item;
  std::size_t source = 0;
};

/// Applies a stronger list edit to a list composed from weaker opinions: an explicit list
/// replaces it; otherwise deleted items go, added items are appended when missing, prepended and
/// appended items move to the front or the back in their authored order.
template <typename T>
void applyListOp(std::vector<SourcedItem<T>>& items, const ListOp<T>& op, std::size_t source) {
  auto without = [&items](const std::vector<T>& removed) {
    std::erase_if(items, [&removed](const SourcedItem<T>& entry) {
      return std::find(removed.begin(), removed.end(), entry.item) != removed.end();
    });
  };
  if (op.isExplicit) {
    items.clear();
    for (const T& item : op.explicitItems) {
      items.push_back({item, source});
    }
    return;
  }
  without(op.deletedItems);
  for (const T& item : op.addedItems) {
    if (std::none_of(items.begin(), items.end(),
                     [&item](const SourcedItem<T>& entry) { return entry.item == item; })) {
      items.push_back({item, source});
    }
  }
  without(op.prependedItems);
  std::vector<SourcedItem<T>> front;
  for (const T& item : op.prependedItems) {
    front.push_back({item, source});
  }
  items.insert(items.begin(), front.begin(), front.end());
  without(op.appendedItems);
  for (const T& item : op.appendedItems) {
    items.push_back({item, source});
  }
}

}  // namespace orvanel::import::usd
