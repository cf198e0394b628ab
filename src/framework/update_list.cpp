/*
 * A linked list that owns its nodes but never frees the values. All walks share one cursor, which
 * first and next move and remove repairs, so two walks cannot be interleaved.
 */
#include "framework/update_list.h"

#include <utility>

namespace qv {

xList _updateList;

xList::~xList() {
    clear();
}

void xList::add(void* value, Duplicates duplicates) {
    if (value == nullptr) {
        return;
    }
    if (duplicates == Duplicates::REFUSE) {
        for (const Node* node = head.get(); node != nullptr; node = node->next.get()) {
            if (node->value == value) {
                return;
            }
        }
    }
    auto node = std::make_unique<Node>();
    node->value = value;
    node->next = std::move(head);
    head = std::move(node);
}

bool xList::remove(void* value) {
    Node* previous = nullptr;
    // Points at the owning pointer, head or a node's next, so unlinking the head needs no separate
    // case.
    std::unique_ptr<Node>* link = &head;
    while (*link != nullptr && (*link)->value != value) {
        previous = link->get();
        link = &(*link)->next;
    }
    if (*link == nullptr) {
        return false;
    }
    // With A, B, C and the cursor on B, removing B steps back to A, and next gives C. Removing A
    // leaves no predecessor, so the flag keeps the null cursor from reading as the end.
    if (cursor == link->get()) {
        cursor = previous;
        restartAtHead = previous == nullptr;
    }
    *link = std::move((*link)->next);
    return true;
}

void* xList::first() {
    restartAtHead = false;
    cursor = head.get();
    return cursor != nullptr ? cursor->value : nullptr;
}

void* xList::next() {
    if (restartAtHead) {
        return first();
    }
    if (cursor == nullptr) {
        return nullptr;
    }
    cursor = cursor->next.get();
    return cursor != nullptr ? cursor->value : nullptr;
}

void xList::clear() {
    cursor = nullptr;
    restartAtHead = false;
    // Unlink one node at a time, so a long list is not freed by deep recursion.
    while (head != nullptr) {
        head = std::move(head->next);
    }
}

} // namespace qv
