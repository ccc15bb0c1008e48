#include "engine/value_stack.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

// Nodes are immutable once linked; only the count changes. A node is owned jointly by
// every handle and every node whose next pointer refers to it. 32-bit fields keep a node at
// the value and two words: 2^32 references or nodes in one chain would need far more memory
// than exists.
struct ValueStack::Node {
    Number value = number::zero();
    Node* next = nullptr;
    std::uint32_t refs = 1;
    // Nodes from this one to the end of its chain, hidden ones included.
    std::uint32_t length = 1;
};

std::uint32_t ValueStack::lengthAfter(const Node* next) noexcept {
    return next != nullptr ? next->length + 1 : 1;
}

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

Number ValueStack::at(std::size_t index) const noexcept {
    const Node* node = head_;
    for (; index > 0; --index) {
        node = node->next;
    }
    return node->value;
}

Number ValueStack::top() const noexcept {
    return head_->value;
}

void ValueStack::push(Number value) {
    static_assert(sizeof(void*) != 8 || sizeof(Node) == sizeof(Number) + 16,
                  "a node is value, link, count and length");
    // The new node takes over this handle's reference to the old head.
    head_ = new Node{value, head_, 1, lengthAfter(head_)};
    ++size_;
}

void ValueStack::pop() {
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
    if (hiddenNodes() > size_) {
        compact(head_, size_, nullptr);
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
    if (hiddenNodes() < size_) {
        // The old chain follows unchanged and size_ hides its copy of the deepest value, so any
        // snapshot of the old order keeps sharing every node.
        head_ = new Node{deepest->value, head_, 1, lengthAfter(head_)};
        return;
    }
    // As many hidden nodes as visible ones: copy the rest instead of hiding one more, so a
    // chain never holds more than twice its values, whatever the number of ROLLs.
    Node* const top = new Node{deepest->value, nullptr, 1, 1};
    compact(head_, size_ - 1, top);
}

std::size_t ValueStack::hiddenNodes() const noexcept {
    return head_ != nullptr ? head_->length - size_ : 0;
}

void ValueStack::compact(const Node* from, std::size_t count, Node* top) {
    Node* fresh = nullptr;
    Node** link = &fresh;
    for (std::size_t left = count; left > 0; --left, from = from->next) {
        *link = new Node{from->value, nullptr, 1, static_cast<std::uint32_t>(left)};
        link = &(*link)->next;
    }
    if (top != nullptr) {
        top->next = fresh;
        top->length = lengthAfter(fresh);
        fresh = top;
    }
    release(head_);
    head_ = fresh;
}

void ValueStack::convertAll(std::span<ValueStack* const> stacks, NumberModel model) {
    // Old node to its converted copy; the old chains are released only once every stack has
    // its new one, so no old address is reused while it is still a key here.
    std::unordered_map<const Node*, Node*> converted;
    std::vector<const Node*> path;
    std::vector<Node*> heads;
    heads.reserve(stacks.size());
    for (ValueStack* stack : stacks) {
        path.clear();
        for (const Node* node = stack->head_; node != nullptr && !converted.contains(node);
             node = node->next) {
            path.push_back(node);
        }
        // Deepest first, so each copy's next node is already made.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Node* const next = (*it)->next != nullptr ? converted.at((*it)->next) : nullptr;
            if (next != nullptr) {
                ++next->refs;
            }
            converted.emplace(
                *it, new Node{number::convert((*it)->value, model), next, 0, (*it)->length});
        }
        Node* const head = stack->head_ != nullptr ? converted.at(stack->head_) : nullptr;
        if (head != nullptr) {
            ++head->refs;
        }
        heads.push_back(head);
    }
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        release(stacks[i]->head_);
        stacks[i]->head_ = heads[i];
    }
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
