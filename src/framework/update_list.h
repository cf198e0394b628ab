#pragma once

// xList, a small singly linked list with one walking cursor. Its global instance,
// _updateList, holds the window ports that have a pending invalid region: a window's
// invalidate adds its port, a destroyed port removes itself, and the idle update walks the
// list and then clears it.

#include <memory>

namespace qv {

class xList {
public:
    xList() = default;
    virtual ~xList();
    xList(const xList&) = delete;
    xList& operator=(const xList&) = delete;
    xList(xList&&) = delete;
    xList& operator=(xList&&) = delete;

    enum class Duplicates : bool { REFUSE = false, ALLOW = true };

    // Null is ignored; so is a value already held unless duplicates are allowed. New values
    // go in at the head, so a walk meets the newest first.
    void add(void* value, Duplicates duplicates);
    // Unlinks the first node holding `value`; false when none does. Removing the node the
    // cursor rests on keeps the walk going: the next step answers the node after it.
    bool remove(void* value);
    // Moves the cursor to the head; null when the list is empty.
    void* first();
    // Moves the cursor one node on; null at the end and whenever the cursor is null.
    void* next();
    void clear();

private:
    struct Node {
        void* value = nullptr;
        std::unique_ptr<Node> next;
    };

    std::unique_ptr<Node> head;
    Node* cursor = nullptr;
    // The cursor's node was the head and has been removed: the next step starts at the head.
    bool restartAtHead = false;
};

extern xList _updateList;

} // namespace qv
