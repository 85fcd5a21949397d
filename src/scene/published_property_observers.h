#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvanel {

/// The scene controller's properties that an embedding viewer can watch.
enum class PublishedProperty {
  cameraRevision,
  selectedModelInstanceID,
  transformTarget,
  diagnostics,
  partsRevision,
};

/// The observers of one object's published properties. Each assignment of a published property
/// calls every registered observer once, synchronously and before the new value is stored (as a
/// view model announces a change it is about to make), whether or not the value changes.
class PublishedPropertyObservers {
 public:
  using Observer = std::function<void(PublishedProperty)>;

  /// Keeps one observer registered while it lives; destroying it (or `reset()`) unregisters the
  /// observer. It may outlive the observed object.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { reset(); }

    /// Unregisters the observer now; later notifications no longer reach it.
    void reset();

   private:
    friend class PublishedPropertyObservers;
    struct Entry;
    Registration(std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list,
                 std::weak_ptr<Entry> entry)
        : list_(std::move(list)), entry_(std::move(entry)) {}

    std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list_;
    std::weak_ptr<Entry> entry_;
  };

  /// Registers `observer` after those already registered. Keep the registration for as long as
  /// the observer should be called.
  [[nodiscard]] Registration add(Observer observer);

  /// Calls the registered observers in registration order. An observer unregistered by an
  /// earlier one during the same notification is not called.
  void notify(PublishedProperty property) const;

 private:
  using Entries = std::vector<std::shared_ptr<Registration::Entry>>;
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace orvanel
