/*
 * Checks a list of untyped pointers that puts new values in front and carries its own cursor for
 * walking. Values are added, removed and read back as strings of letters, newest first. Because
 * first() and next() share the cursor inside the list, the tests take care over what removing and
 * clearing do to a walk that has begun.
 */
#include "framework/update_list.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Values are the addresses of these letters, so walks read as strings.
std::array<char, 4> letters{'a', 'b', 'c', 'd'};

// Only 'a' to 'd' have an address here. The same letter gives the same pointer, which is what
// makes it a duplicate for the list.
void* valueOf(char letter) {
    return &letters[static_cast<size_t>(letter - 'a')];
}

// Restarts the list's single cursor, so it must not be called in the middle of another walk. Null
// marks the end.
std::string walk(xList& list) {
    std::string seen;
    for (void* value = list.first(); value != nullptr; value = list.next()) {
        seen += *static_cast<char*>(value);
    }
    return seen;
}

TEST(UpdateList, AddAndRemove) {
    struct Case {
        const char* name;
        const char* added;
        xList::Duplicates duplicates;
        const char* removed;
        const char* removedFound; // per removed letter: 'y' or 'n'
        const char* walk;
    };
    // A refused duplicate does not move to the front: "aba" stays "ba". When allowed, the list is
    // a, b, a, and removing 'a' takes only the newest one, leaving "ba".
    constexpr Case CASES[] = {
        {"newest first", "ab", xList::Duplicates::REFUSE, "", "", "ba"},
        {"duplicate refused", "aba", xList::Duplicates::REFUSE, "", "", "ba"},
        {"duplicate allowed", "aba", xList::Duplicates::ALLOW, "", "", "aba"},
        {"remove middle", "abc", xList::Duplicates::REFUSE, "b", "y", "ca"},
        {"remove head and tail", "abc", xList::Duplicates::REFUSE, "ca", "yy", "b"},
        {"remove absent", "ab", xList::Duplicates::REFUSE, "c", "n", "ba"},
        {"remove first of duplicates", "aba", xList::Duplicates::ALLOW, "a", "y", "ba"},
        {"remove from empty", "", xList::Duplicates::REFUSE, "a", "n", ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        xList list;
        for (const char* p = c.added; *p != '\0'; ++p) {
            list.add(valueOf(*p), c.duplicates);
        }
        // One index runs through both strings, so each removed letter needs its 'y' or 'n'.
        for (size_t i = 0; c.removed[i] != '\0'; ++i) {
            EXPECT_EQ(list.remove(valueOf(c.removed[i])), c.removedFound[i] == 'y');
        }
        EXPECT_EQ(walk(list), c.walk);
    }
}

TEST(UpdateList, NullIsIgnored) {
    xList list;
    // Null is the end mark of a walk, so as a stored value it would cut the walk short.
    list.add(nullptr, xList::Duplicates::ALLOW);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
}

TEST(UpdateList, WalkEndsAndStaysEnded) {
    xList list;
    EXPECT_EQ(list.next(), nullptr); // no walk started
    list.add(valueOf('a'), xList::Duplicates::REFUSE);
    EXPECT_EQ(list.first(), valueOf('a'));
    EXPECT_EQ(list.next(), nullptr);
    // A second call at the end must neither start again nor fail.
    EXPECT_EQ(list.next(), nullptr);
}

TEST(UpdateList, RemovingTheCurrentNodeKeepsTheWalkGoing) {
    struct Case {
        const char* name;
        int steps; // next() calls after first()
        char removed;
        const char* rest; // what the walk yields afterwards
    };
    // The list reads d, c, b, a. After one step the cursor is on c; removing c must still give b
    // and a, while removing a leaves only b to come.
    constexpr Case CASES[] = {
        {"current is the head", 0, 'd', "cba"},
        {"current in the middle", 1, 'c', "ba"},
        {"current is the last", 3, 'a', ""},
        {"another node", 1, 'a', "b"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        xList list;
        for (const char letter : {'a', 'b', 'c', 'd'}) {
            list.add(valueOf(letter), xList::Duplicates::REFUSE);
        }
        (void)list.first();
        for (int i = 0; i < c.steps; ++i) {
            (void)list.next();
        }
        // The removal happens between two steps, so next() must not rely on the node that is gone.
        ASSERT_TRUE(list.remove(valueOf(c.removed)));
        std::string rest;
        for (void* value = list.next(); value != nullptr; value = list.next()) {
            rest += *static_cast<char*>(value);
        }
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(UpdateList, ClearEmptiesTheListAndTheCursor) {
    xList list;
    list.add(valueOf('a'), xList::Duplicates::REFUSE);
    // Starts a walk on purpose, so that clear() meets a cursor standing on a node it removes.
    list.add(valueOf('b'), xList::Duplicates::REFUSE);
    (void)list.first();
    list.clear();
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.first(), nullptr);
    list.add(valueOf('c'), xList::Duplicates::REFUSE);
    EXPECT_EQ(walk(list), "c");
}

TEST(UpdateList, GlobalListStartsEmpty) {
    // This list is shared by the whole program, so the check holds only while nothing run earlier
    // in the process has left a value in it.
    EXPECT_EQ(_updateList.first(), nullptr);
}

} // namespace
} // namespace qv
