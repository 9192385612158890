#pragma once
// The trains of one of the Timetable's lists, each seen as a const reference:
// callers walk, count and index them, and change neither the list nor a train.

#include <cstddef>
#include <iterator>
#include <vector>

namespace sarvello {

struct TrainRecord;

// Pointer: what the list holds (std::unique_ptr<TrainRecord>, TrainRecord*).
template <class Pointer>
class TrainRange {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TrainRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const TrainRecord*;
        using reference = const TrainRecord&;

        Iterator() = default;
        explicit Iterator(typename std::vector<Pointer>::const_iterator at) : at_(at) {}
        const TrainRecord& operator*() const { return **at_; }
        const TrainRecord* operator->() const { return &**at_; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator&) const = default;

      private:
        typename std::vector<Pointer>::const_iterator at_;
    };

    explicit TrainRange(const std::vector<Pointer>& list) : list_(&list) {}
    Iterator begin() const { return Iterator(list_->begin()); }
    Iterator end() const { return Iterator(list_->end()); }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    const TrainRecord& operator[](std::size_t position) const { return *(*list_)[position]; }

  private:
    const std::vector<Pointer>* list_;
};

}  // namespace sarvello
