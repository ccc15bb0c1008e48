#include "engine/value_stack.h"

#include <utility>

namespace orvane {

// Nodes are immutable once linked; only the count changes. A node is owned jointly by
// every handle and every node whose next pointer refers to it.
struct ValueStack::Node {
    double value = 0.0;
    Node* next = nullptr;
    std::size_t refs = 1;
};

ValueStack::ValueStack(const ValueStack& other) noexcept
    : head_(other.head_)
    , size_(other.size_) {
    if (head_ != nullptr) {
        ++head_->refs;
    }
}

ValueStack::ValueStack(ValueStack&& other) noexcept
    : head_(std::exchange(other.head_, nullptr))
    , size_(std::exchange(other.size_, 0)) {}

ValueStack& ValueStack::operator=(const ValueStack& other) noexcept {
    if (head_ != other.head_) {
        if (other.head_ != nullptr) {
            ++other.head_->refs;
        }
        release(head_);
        head_ = other.head_;
    }
    size_ = other.size_;
    return *this;
}

ValueStack& ValueStack::operator=(ValueStack&& other) noexcept {
    if (this != &other) {
        release(head_);
        head_ = std::exchange(other.head_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ValueStack::~ValueStack() {
    release(head_);
}

double ValueStack::at(std::size_t index) const noexcept {
    const Node* node = head_;
    for (; index > 0; --index) {
        node = node->next;
    }
    return node->value;
}

double ValueStack::top() const noexcept {
    return head_->value;
}

void ValueStack::push(double value) {
    static_assert(sizeof(void*) != 8 || sizeof(Node) == 24, "a node is value, link and count");
    // The new node takes over this handle's reference to the old head.
    head_ = new Node{value, head_, 1};
    ++size_;
}

void ValueStack::pop() noexcept {
    if (head_ == nullptr) {
        return;
    }
    if (--size_ == 0) {
        // Nodes past the last visible one are not kept alive by an empty stack.
        clear();
        return;
    }
    Node* old = head_;
    head_ = old->next;
    if (old->refs == 1) {
        // The handle inherits the old head's reference to the next node.
        delete old;
    } else {
        --old->refs;
        ++head_->refs;
    }
}

void ValueStack::clear() noexcept {
    release(head_);
    head_ = nullptr;
    size_ = 0;
}

void ValueStack::roll() {
    if (size_ < 2) {
        return;
    }
    const Node* deepest = head_;
    for (std::size_t i = 1; i < size_; ++i) {
        deepest = deepest->next;
    }
    // The old chain follows unchanged; size_ hides its copy of the deepest value, so nothing
    // needs to be copied and any snapshot of the old order keeps sharing every node.
    head_ = new Node{deepest->value, head_, 1};
}

void ValueStack::release(Node* node) noexcept {
    // A loop, not a recursive destructor: a million-deep chain would overflow the call stack.
    while (node != nullptr && --node->refs == 0) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

ValueStack::const_iterator::reference ValueStack::const_iterator::operator*() const noexcept {
    return node_->value;
}

ValueStack::const_iterator& ValueStack::const_iterator::operator++() noexcept {
    node_ = --remaining_ > 0 ? node_->next : nullptr;
    return *this;
}

} // namespace orvane
