#include "scene/published_property_observers.h"

#include <algorithm>

namespace orvanel {

struct PublishedPropertyObservers::Registration::Entry {
  Observer observer;
  bool registered = true;
};

PublishedPropertyObservers::Registration& PublishedPropertyObservers::Registration::operator=(
    Registration&& other) noexcept {
  if (this != &other) {
    reset();
    list_ = std::move(other.list_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void PublishedPropertyObservers::Registration::reset() {
  const std::shared_ptr<Entry> entry = entry_.lock();
  const std::shared_ptr<Entries> list = list_.lock();
  entry_.reset();
  list_.reset();
  if (!entry) {
    return;
  }
  entry->registered = false;
  if (list) {
    list->erase(std::remove(list->begin(), list->end(), entry), list->end());
  }
}

PublishedPropertyObservers::Registration PublishedPropertyObservers::add(Observer observer) {
  auto entry = std::make_shared<Registration::Entry>();
  entry->observer = std::move(observer);
  entries_->push_back(entry);
  return Registration(entries_, entry);
}

void PublishedPropertyObservers::notify(PublishedProperty property) const {
  if (entries_->empty()) {
    return;
  }
  // A copy, so observers may register or unregister while they are being called.
  const Entries current = *entries_;
  for (const auto& entry : current) {
    if (entry->registered) {
      entry->observer(property);
    }
  }
}

}  // namespace orvanel
