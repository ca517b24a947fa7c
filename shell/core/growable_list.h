#pragma once
// The growable lists of the workspace (user value lists, profile points) keep
// one spare element: a list of n entries holds n + 1 elements, the entries at
// positions 0..n-1 and a spare at n that nothing reads. An empty list has
// exactly its spare.

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace korvane::shell {

template <class T>
class GrowableList {
public:
    GrowableList() : elements_(1) {}

    // Number of entries (the highest position).
    int count() const { return static_cast<int>(elements_.size()) - 1; }
    int elementCount() const { return static_cast<int>(elements_.size()); }

    // Positions 0..count(); position count() is the spare.
    T& operator[](int position) { return elements_.at(index(position)); }
    const T& operator[](int position) const { return elements_.at(index(position)); }

    // n entries, keeping the elements that were there; new ones are cleared.
    void resize(int entries)
    {
        if (entries < 0)
            throw std::out_of_range("negative list count");
        elements_.resize(static_cast<std::size_t>(entries) + 1);
    }
    // A new list of n entries, every element cleared.
    void renew(int entries)
    {
        if (entries < 0)
            throw std::out_of_range("negative list count");
        elements_.assign(static_cast<std::size_t>(entries) + 1, T{});
    }
    // Count 0; the element at position 0 keeps its content.
    void empty() { elements_.resize(1); }
    // Adds an entry at position count(); a new spare follows it.
    void append(const T& entry)
    {
        elements_.back() = entry;
        elements_.emplace_back();
    }

    bool operator==(const GrowableList&) const = default;

private:
    static std::size_t index(int position)
    {
        if (position < 0)
            throw std::out_of_range("negative list position");
        return static_cast<std::size_t>(position);
    }
    std::vector<T> elements_;
};

} // namespace korvane::shell
