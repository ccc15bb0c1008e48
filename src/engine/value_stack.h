#pragma once

#include "engine/number.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace orvane {

// A persistent stack of Numbers: copies share their nodes, so a copy costs O(1)
// and an undo snapshot adds only what later keys change. Level 1 (X) is the top.
// A handle sees the first size() nodes of its chain; nodes beyond them may exist and are
// never read (roll() relies on this to share the whole chain with the stack it came from).
// A chain never holds more hidden nodes than visible ones, so the memory a stack keeps is
// bounded by its values whatever the keys pressed.
// Single-threaded by design: the reference counts are plain integers.
class ValueStack {
    struct Node;

public:
    ValueStack() = default;
    ValueStack(const ValueStack& other) noexcept;
    ValueStack(ValueStack&& other) noexcept;
    ValueStack& operator=(const ValueStack& other) noexcept;
    ValueStack& operator=(ValueStack&& other) noexcept;
    // Releases nodes iteratively, so a stack of any depth is destroyed without recursion.
    ~ValueStack();

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The value at level + 1 (0 is X). Precondition: index < size(). O(index).
    Number at(std::size_t index) const noexcept;
    // X. Precondition: !empty().
    Number top() const noexcept;

    // Puts a value on top (becomes X). O(1).
    void push(Number value);
    // Removes X; does nothing on an empty stack. O(1), amortized over the ROLLs that hid
    // nodes in the chain.
    void pop();
    // Empties the stack (iterative release).
    void clear() noexcept;
    // Moves the deepest value to the top; every other value moves one level deeper.
    // O(size()) time to reach the deepest value; one new node, or a copy of the values once
    // the chain hides as many nodes as it shows.
    void roll();

    // Iterates from level 1 (X) downwards.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Number;
        using difference_type = std::ptrdiff_t;
        using pointer = const Number*;
        using reference = const Number&;

        const_iterator() = default;
        reference operator*() const noexcept;
        const_iterator& operator++() noexcept;
        const_iterator operator++(int) noexcept {
            auto copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class ValueStack;
        const_iterator(const Node* node, std::size_t remaining)
            : node_(remaining > 0 ? node : nullptr)
            , remaining_(node_ != nullptr ? remaining : 0) {}
        const Node* node_ = nullptr;
        std::size_t remaining_ = 0;
    };

    const_iterator begin() const noexcept { return const_iterator(head_, size_); }
    const_iterator end() const noexcept { return const_iterator(); }

    // Converts every value of the stacks into the model (see number::convert()), keeping the
    // nodes they share shared, so that a stack and its undo snapshots take no more memory
    // afterwards than before. O(the nodes of their chains).
    static void convertAll(std::span<ValueStack* const> stacks, NumberModel model);

    // True when both handles share the same top node and depth (same content, no copy made).
    bool sharesWith(const ValueStack& other) const noexcept {
        return head_ == other.head_ && size_ == other.size_;
    }

private:
    static std::uint32_t lengthAfter(const Node* next) noexcept;
    std::size_t hiddenNodes() const noexcept;
    // Replaces the chain by a fresh copy of the first count values from `from`, below top if
    // top is given; nothing is hidden afterwards.
    void compact(const Node* from, std::size_t count, Node* top);
    static void release(Node* node) noexcept;

    Node* head_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace orvane
