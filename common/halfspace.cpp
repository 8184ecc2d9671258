/*
 * Implements the generic list: a circular doubly linked chain of heap nodes closed by a head
 * sentinel that every element points to through `head` and that keeps the counts. A second pair of
 * links per node forms the secondary chain, which counts as in use only while the head's count_2
 * is at least 1. InitEmptyList must run on a head before anything is inserted after it. Elements
 * come from NewElement, and DeleteNodeInList unlinks them from both chains before FreeNode
 * releases them. Sorting copies keys and node pointers into temporary arrays, sorts them and
 * relinks the chosen chain.
 */
#include "common/halfspace.h"

#include <cstring>

#include "common/memory.h"
#include "common/skiplist.h"

namespace {

// Null and head nodes fail this test, so the detach, move and delete calls below do nothing on
// them.
bool IsElement(const HALFSPACE* n) { return n && !n->isHead; }

// Splices n between at and its successor on the primary chain, leaving head and count to the
// caller. The order matters: setting at->next first would make the next line set n->prev to n
// itself.
void LinkAfter(HALFSPACE* n, HALFSPACE* at) {
    n->prev = at;
    n->next = at->next;
    at->next->prev = n;
    at->next = n;
}

void LinkAfter_2(HALFSPACE* n, HALFSPACE* at) {
    n->prev_2 = at;
    n->next_2 = at->next_2;
    at->next_2->prev_2 = n;
    at->next_2 = n;
}

// Leaves n linked to itself, so it reads as detached and a second call changes nothing. Counts are
// left to the caller.
void Unlink(HALFSPACE* n) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->next = n->prev = n;
}

// A node that is not on a secondary chain links to itself there, and is not
// counted off twice; a chain whose count says it is not in use is left
// alone. Null neighbours are tolerated: the node still leaves the chain.
bool UnlinkFromSecondaryChain(HALFSPACE* n) {
    HALFSPACE* h = n->head;
    if (!h || h->count_2 < 1 || n->next_2 == n) return false;
    if (n->prev_2) n->prev_2->next_2 = n->next_2;
    if (n->next_2) n->next_2->prev_2 = n->prev_2;
    n->next_2 = n->prev_2 = n;
    --h->count_2;
    return true;
}

// Takes an element out of its list: primary chain, and secondary chain when
// that is in use.
void RemoveFromItsList(HALFSPACE* n) {
    // n->head is not cleared, so the node still names the list it left.
    UnlinkFromSecondaryChain(n);
    Unlink(n);
    if (n->head) --n->head->count;
}

// head stays null until the node is inserted. The self-links on the secondary chain are what
// UnlinkFromSecondaryChain reads as "not on that chain".
HALFSPACE* NewElement() {
    HALFSPACE* n = static_cast<HALFSPACE*>(RobustNewPtr(sizeof(HALFSPACE)));
    if (!n) return nullptr;
    std::memset(n, 0, sizeof(HALFSPACE));
    InitSomeFieldsForNewNode(n);
    n->next = n->prev = n->next_2 = n->prev_2 = n;
    return n;
}

void FreeNode(HALFSPACE* n) {
    n->disposed = 1;
    RobustDisposePtr(&n);
}

}  // namespace

// Every link refers to the head, so an empty list has head->next == head on both chains. count_2
// is zero from the memset, so the secondary chain starts out not in use.
HALFSPACE* InitEmptyList(HALFSPACE* h) {
    std::memset(h, 0, sizeof(HALFSPACE));
    h->next = h->prev = h->head = h->next_2 = h->prev_2 = h;
    h->isHead = 1;
    h->id = -1;
    h->userTag = -1;
    h->headTag = -1;
    h->sort_retrieval_id = -99;
    return h;
}

// Links, head, point, plane and userBlockA are untouched, so calling this on a linked node keeps
// it in place.
HALFSPACE* InitSomeFieldsForNewNode(HALFSPACE* n) {
    n->isHead = 0;
    n->sortKey = 0;
    n->userFlag = 0;
    std::memset(n->userWords, 0, sizeof n->userWords);
    n->markedForDestruction = 0;
    std::memset(n->userBlockB, 0, sizeof n->userBlockB);
    std::memset(n->userLinks, 0, sizeof n->userLinks);
    n->disposed = 0;
    n->id = -99999;
    n->userTag = -1;
    return n;
}

HALFSPACE* CreateNodeInListAfter(HALFSPACE* at) {
    HALFSPACE* n = NewElement();
    if (!n) return nullptr;
    InsertNodeInListAfter(n, at);
    return n;
}

HALFSPACE* CreateNodeInListBefore(HALFSPACE* at) {
    HALFSPACE* n = NewElement();
    if (!n) return nullptr;
    InsertNodeInListBefore(n, at);
    return n;
}

HALFSPACE* AddPointToList(triplex p, HALFSPACE* at, int64_t id) {
    HALFSPACE* n = CreateNodeInListAfter(at);
    if (!n) return nullptr;
    n->point = p;
    n->id = id;
    return n;
}

// list->head->prev is the last element, or the head itself when the list is empty, so the point is
// appended in either case.
HALFSPACE* AddPointToEndOfList(triplex p, HALFSPACE* list, int64_t id) {
    return AddPointToList(p, list->head->prev, id);
}

HALFSPACE* AddPointToList_while_killing_redundancies(const double* point, HALFSPACE* at, int64_t id,
                                                     double tolerance) {
    const triplex p{point[0], point[1], point[2]};
    const HALFSPACE* head = at->head;
    // Scans the whole list of `at`, not just its neighbours, and compares squared distances. With
    // tolerance 0.1, a point 0.05 away gives 0.0025 < 0.01 and is rejected.
    for (const HALFSPACE* n = head->next; n != head; n = n->next) {
        const triplex d = Tsub(n->point, p);
        if (Tdot_product(d, d) < tolerance * tolerance) return nullptr;
    }
    return AddPointToList(p, at, id);
}

// `at` may be the head or any element, since the head is taken from it.
void InsertNodeInListAfter(HALFSPACE* n, HALFSPACE* at) {
    LinkAfter(n, at);
    n->head = at->head;
    ++n->head->count;
}

// Inserting before the head appends to the end of the list.
void InsertNodeInListBefore(HALFSPACE* n, HALFSPACE* at) { InsertNodeInListAfter(n, at->prev); }

// Does not set n->head, so n must already belong to at's list. Raising count_2 marks the secondary
// chain as in use.
void InsertNodeInListAfter_2(HALFSPACE* n, HALFSPACE* at) {
    LinkAfter_2(n, at);
    ++at->head->count_2;
}

// Only the primary chain and count change. Secondary links, count_2 and n->head stay as they were.
void DetatchNodeFromList(HALFSPACE* n) {
    if (!IsElement(n)) return;
    Unlink(n);
    if (n->head) --n->head->count;
}

void DetatchNodeFromList_2(HALFSPACE* n) {
    if (!IsElement(n)) return;
    UnlinkFromSecondaryChain(n);
}

void DeleteNodeInList(HALFSPACE* n) {
    if (!IsElement(n)) return;
    RemoveFromItsList(n);
    FreeNode(n);
}

void MarkForDestruction(HALFSPACE* n) { n->markedForDestruction = 1; }
bool IsMarkedForDestruction(const HALFSPACE* n) { return n->markedForDestruction != 0; }

// The successor is read before the delete, because a freed node's links cannot be followed.
HALFSPACE* DiscardElementsMarkedForDestruction(HALFSPACE* n) {
    HALFSPACE* h = n->head;
    for (HALFSPACE* e = h->next; e != h;) {
        HALFSPACE* following = e->next;
        if (e->markedForDestruction) DeleteNodeInList(e);
        e = following;
    }
    return h;
}

// Deletes the first element until the head links to itself. Returns at once when the count is
// below 1.
void DisposeListExceptForHead(HALFSPACE* n) {
    if (!n || !n->head || n->head->count < 1) return;
    HALFSPACE* h = n->head;
    while (h->next != h) DeleteNodeInList(h->next);
}

void DisposeListIncludingTheHead(HALFSPACE* h) {
    if (!h) return;
    DisposeListExceptForHead(h);
    FreeNode(h);
}

bool ListIsEmpty(const HALFSPACE* n) { return n->head->next == n->head; }
bool ListIsEmpty_2(const HALFSPACE* n) { return n->head->next_2 == n->head; }

// Returns -1 for a null or headless node, so an empty list (0) is told apart from it.
int64_t GetElementCount(const HALFSPACE* n) {
    if (!n || !n->head) return -1;
    return n->head->count;
}

HALFSPACE* GetHead_via_routine(const HALFSPACE* n) { return n->head; }
HALFSPACE* GetFirstElement(const HALFSPACE* n) { return n->head->next; }
HALFSPACE* GetLastElement(const HALFSPACE* n) { return n->head->prev; }
HALFSPACE* GetFirstElement_2(const HALFSPACE* n) { return n->head->next_2; }
HALFSPACE* NotTheHead(HALFSPACE* n) { return n->isHead ? n->next : n; }

// The head is skipped by wrapping, so in a one-element list this returns the element itself.
HALFSPACE* GetNextElementSkippingTheHead(const HALFSPACE* n) {
    HALFSPACE* e = n->next;
    return e->isHead ? e->next : e;
}

HALFSPACE* GetPrevElementSkippingTheHead(const HALFSPACE* n) {
    HALFSPACE* e = n->prev;
    return e->isHead ? e->prev : e;
}

// The element stays in its list, so count is left as it is.
void MoveElementToStartOfList(HALFSPACE* n) {
    if (!IsElement(n)) return;
    Unlink(n);
    LinkAfter(n, n->head);
}

void MoveElementToEndOfList(HALFSPACE* n) {
    if (!IsElement(n)) return;
    Unlink(n);
    LinkAfter(n, n->head->prev);
}

// When n was on the chain, the unlink lowers count_2 and the reinsert raises it again. When it was
// self-linked, count_2 rises by one.
void MoveElementToStartOfList_2(HALFSPACE* n) {
    if (!IsElement(n)) return;
    UnlinkFromSecondaryChain(n);
    InsertNodeInListAfter_2(n, n->head);
}

void MoveElementToEndOfList_2(HALFSPACE* n) {
    if (!IsElement(n)) return;
    UnlinkFromSecondaryChain(n);
    InsertNodeInListAfter_2(n, n->head->prev_2);
}

void TransplantElementToEnd(HALFSPACE* n, HALFSPACE* list) {
    if (!IsElement(n) || n->head == list->head) return;
    RemoveFromItsList(n);
    InsertNodeInListAfter(n, list->head->prev);
}

// With keepNewHead zero, n sits on list's chain and is counted in list's head, but n->head still
// names its former list.
void TransplantElementInto(HALFSPACE* n, HALFSPACE* list, int keepNewHead) {
    if (!IsElement(n) || n->head == list->head) return;
    HALFSPACE* formerHead = n->head;
    RemoveFromItsList(n);
    InsertNodeInListAfter(n, list->head);
    if (!keepNewHead) n->head = formerHead;
}

// Moving the first element each time keeps the order: all of a's elements land after b's last one.
void TransplantListToEnd(HALFSPACE* a, HALFSPACE* b) {
    HALFSPACE* from = a->head;
    if (from == b->head) return;
    while (from->next != from) TransplantElementToEnd(from->next, b);
}

// A constant-time splice that reads a and b as heads. If a holds x, y and b holds z, b becomes z,
// x, y. Element head fields keep naming a unless reassign is set, and secondary chains are
// untouched.
void TransplantListAIntoListB(HALFSPACE* a, HALFSPACE* b, int reassign) {
    if (a == b || a->next == a) return;
    if (reassign)
        for (HALFSPACE* e = a->next; e != a; e = e->next) e->head = b;
    HALFSPACE* first = a->next;
    HALFSPACE* last = a->prev;
    HALFSPACE* bLast = b->prev;
    bLast->next = first;
    first->prev = bLast;
    last->next = b;
    b->prev = last;
    b->count += a->count;
    a->next = a->prev = a;
    a->count = 0;
}

void TransplantListAIntoListB_garbage(HALFSPACE* a, HALFSPACE* b, int reassign) {
    TransplantListAIntoListB(a, b, reassign);
}

// Each copy is inserted right after b, so if b is a head holding z and a holds x, y, b becomes y',
// x', z. A copy whose allocation fails is skipped.
void MergeListAIntoListB(HALFSPACE* a, HALFSPACE* b) {
    HALFSPACE* h = a->head;
    for (HALFSPACE* e = h->next; e != h; e = e->next) {
        HALFSPACE* copy = CreateNodeInListAfter(b);
        if (copy) CopyElementPayloadAtoB(e, copy);
    }
}

// Links, head, counts, userWords, userTag, userLinks and sort_retrieval_id are not copied. The
// return value is a, not b.
HALFSPACE* CopyElementPayloadAtoB(const HALFSPACE* a, HALFSPACE* b) {
    if (!a || !b) return const_cast<HALFSPACE*>(a);
    b->sortKey = a->sortKey;
    b->plane = a->plane;
    b->point = a->point;
    b->id = a->id;
    b->userFlag = a->userFlag;
    std::memcpy(b->userBlockA, a->userBlockA, sizeof b->userBlockA);
    std::memcpy(b->userBlockB, a->userBlockB, sizeof b->userBlockB);
    return const_cast<HALFSPACE*>(a);
}

// A linear search that returns null when no element carries id.
HALFSPACE* FindNodeBy_sort_retrieval_id(const HALFSPACE* n, int64_t id) {
    const HALFSPACE* h = n->head;
    for (HALFSPACE* e = h->next; e != h; e = e->next)
        if (e->sort_retrieval_id == id) return e;
    return nullptr;
}

// The loop includes the head, so the head's secondary links also mirror the primary ones.
void RestoreAllSecondaryLinks(HALFSPACE* n) {
    HALFSPACE* h = n->head;
    HALFSPACE* e = h;
    do {
        e->next_2 = e->next;
        e->prev_2 = e->prev;
        e = e->next;
    } while (e != h);
    // The secondary chain now holds every element: count it as in use, so
    // that removing an element also unlinks it there and no freed node stays
    // reachable from the secondary chain.
    h->count_2 = h->count;
}

void SortAList(HALFSPACE* n) { SortAList_core(n, false); }
void SortAList_2(HALFSPACE* n) { SortAList_core(n, true); }

void SortAList_core(HALFSPACE* n, bool secondary) {
    HALFSPACE* h = n->head;
    auto following = [secondary](HALFSPACE* e) { return secondary ? e->next_2 : e->next; };
    if (following(h) == h) return;

    // Size the arrays by the chain being sorted, not by either count.
    int64_t length = 0;
    // Counting is done by walking the chain because count_2 can differ from the secondary chain's
    // actual length.
    for (HALFSPACE* e = following(h); e != h; e = following(e)) ++length;

    float* keys = static_cast<float*>(RobustNewPtr(sizeof(float) * length));
    void** refs = static_cast<void**>(RobustNewPtr(sizeof(void*) * length));
    if (!keys || !refs) {
        RobustDisposePtr(&keys);
        RobustDisposePtr(&refs);
        return;
    }
    h->sort_retrieval_id = -99;
    int64_t i = 0;
    for (HALFSPACE* e = following(h); e != h; e = following(e), ++i) {
        keys[i] = e->sortKey;
        refs[i] = e;
    }
    fsort_with_pointers(keys, refs, 0, length - 1);

    // Relinking each element in turn right before the head gives this chain.
    HALFSPACE* previous = h;
    // Relinks only the chosen chain, in the order refs holds after the sort. The other chain's
    // links are left as they were.
    for (i = 0; i < length; ++i) {
        HALFSPACE* e = static_cast<HALFSPACE*>(refs[i]);
        if (secondary) {
            previous->next_2 = e;
            e->prev_2 = previous;
        } else {
            previous->next = e;
            e->prev = previous;
        }
        previous = e;
    }
    if (secondary) {
        previous->next_2 = h;
        h->prev_2 = previous;
    } else {
        previous->next = h;
        h->prev = previous;
    }
    RobustDisposePtr(&keys);
    RobustDisposePtr(&refs);
}
