/*
 * Implements the node-level algorithms of a red-black tree kept with a header node: the header's
 * parent is the root, its left the leftmost node and its right the rightmost, and the root's
 * parent is the header. Iteration walks to successors and predecessors, with the header as the end
 * position. Insertion and erasure rebalance through rotations that keep the header's root link
 * current; the caller links a new node before rebalancing and frees the node that erasure returns.
 */
#include "zelstl/rbtree.h"

namespace zel {

namespace {
using node = rbtree_node_base;

bool is_red(const node* x) noexcept {
    // Null children count as black.
    return x && x->m_color == rbtree_red;
}
}  // namespace

node* rbtree_minimum(node* x) noexcept {
    while (x->m_left)
        x = x->m_left;
    return x;
}

node* rbtree_maximum(node* x) noexcept {
    while (x->m_right)
        x = x->m_right;
    return x;
}

node* rbtree_increment(node* x) noexcept {
    if (x->m_right)
        return rbtree_minimum(x->m_right);
    node* y = x->m_parent;
    // Climbs while x is a right child; the first ancestor reached from a left child is the
    // successor.
    while (y && x == y->m_right) {
        x = y;
        y = y->m_parent;
    }
    // Stepping from the largest node: x climbed to the header, whose right is y (the root).
    if (x->m_right != y)
        x = y;
    // In a one-node tree the climb ends at the header with y the root; without the check above, x
    // would become the root again and iteration would never reach the header.
    return x;
}

node* rbtree_decrement(node* x) noexcept {
    // The header is told from the root by its red colour: root and header are each other's
    // parents, but the root is always black.
    if (x->m_color == rbtree_red && x->m_parent->m_parent == x)
        return x->m_right;  // the header: its right is the largest node
    if (x->m_left)
        return rbtree_maximum(x->m_left);
    node* y = x->m_parent;
    while (x == y->m_left) {
        x = y;
        y = y->m_parent;
    }
    return y;
}

void rbtree_rotate_left(node* x, node* header) noexcept {
    node* y = x->m_right;
    x->m_right = y->m_left;
    if (y->m_left)
        y->m_left->m_parent = x;
    y->m_parent = x->m_parent;
    // Rotating the root must repoint the header's root link.
    if (x == header->m_parent)
        header->m_parent = y;
    else if (x == x->m_parent->m_left)
        x->m_parent->m_left = y;
    else
        x->m_parent->m_right = y;
    y->m_left = x;
    x->m_parent = y;
}

void rbtree_rotate_right(node* x, node* header) noexcept {
    node* y = x->m_left;
    x->m_left = y->m_right;
    if (y->m_right)
        y->m_right->m_parent = x;
    y->m_parent = x->m_parent;
    if (x == header->m_parent)
        header->m_parent = y;
    else if (x == x->m_parent->m_right)
        x->m_parent->m_right = y;
    else
        x->m_parent->m_left = y;
    y->m_right = x;
    x->m_parent = y;
}

void rbtree_rebalance_after_insert(node* x, node* header) noexcept {
    x->m_color = rbtree_red;
    // Only a red parent breaks the rules; the root is black, so a red parent has a real
    // grandparent.
    while (x != header->m_parent && x->m_parent->m_color == rbtree_red) {
        node* p = x->m_parent;
        node* g = p->m_parent;
        if (p == g->m_left) {
            node* uncle = g->m_right;
            // Red uncle: recolour parent and uncle black and the grandparent red, then continue
            // two levels up.
            if (is_red(uncle)) {
                p->m_color = rbtree_black;
                uncle->m_color = rbtree_black;
                g->m_color = rbtree_red;
                x = g;
            } else {
                // Inner grandchild: rotate the parent first so the case becomes the outer one.
                if (x == p->m_right) {
                    x = p;
                    rbtree_rotate_left(x, header);
                }
                x->m_parent->m_color = rbtree_black;
                x->m_parent->m_parent->m_color = rbtree_red;
                // After this rotation the former parent heads the subtree in black, which ends the
                // loop.
                rbtree_rotate_right(x->m_parent->m_parent, header);
            }
        } else {
            node* uncle = g->m_left;
            if (is_red(uncle)) {
                p->m_color = rbtree_black;
                uncle->m_color = rbtree_black;
                g->m_color = rbtree_red;
                x = g;
            } else {
                if (x == p->m_left) {
                    x = p;
                    rbtree_rotate_right(x, header);
                }
                x->m_parent->m_color = rbtree_black;
                x->m_parent->m_parent->m_color = rbtree_red;
                rbtree_rotate_left(x->m_parent->m_parent, header);
            }
        }
    }
    // Recolouring can leave the root red; it is forced back to black.
    header->m_parent->m_color = rbtree_black;
}

node* rbtree_rebalance_for_erase(node* z, node* header) noexcept {
    node*& root = header->m_parent;
    node*& leftmost = header->m_left;
    node*& rightmost = header->m_right;
    node* y = z;
    node* x = nullptr;
    node* x_parent = nullptr;

    // Picks y, the node actually spliced out, and x, the child that moves into y's place, which
    // may be null.
    if (!y->m_left) {
        x = y->m_right;  // z has at most a right child
    } else if (!y->m_right) {
        x = y->m_left;  // z has exactly a left child
    } else {
        y = rbtree_minimum(y->m_right);  // two children: y is z's successor
        x = y->m_right;
    }

    // Nodes are relinked instead of values copied, so every other node keeps its address.
    if (y != z) {
        // y takes z's place; y's right child moves up to y's old place.
        z->m_left->m_parent = y;
        y->m_left = z->m_left;
        if (y != z->m_right) {
            x_parent = y->m_parent;
            if (x)
                x->m_parent = y->m_parent;
            y->m_parent->m_left = x;
            y->m_right = z->m_right;
            z->m_right->m_parent = y;
        } else {
            x_parent = y;
        }
        if (root == z)
            root = y;
        else if (z->m_parent->m_left == z)
            z->m_parent->m_left = y;
        else
            z->m_parent->m_right = y;
        y->m_parent = z->m_parent;
        // Swapping colours leaves z's colour on y in its new place, so the colour removed is y's
        // original.
        const uint32_t color = y->m_color;
        y->m_color = z->m_color;
        z->m_color = color;
        y = z;  // y now names the node that leaves the tree, with the colour removed
    } else {
        x_parent = y->m_parent;
        if (x)
            x->m_parent = y->m_parent;
        if (root == z)
            root = x;
        else if (z->m_parent->m_left == z)
            z->m_parent->m_left = x;
        else
            z->m_parent->m_right = x;
        // Only a node with at most one child reaches this branch and can be leftmost or rightmost;
        // a leftmost z's successor is the minimum of its right subtree, else its parent, which is
        // the header when the tree becomes empty.
        if (leftmost == z)
            leftmost = z->m_right ? rbtree_minimum(x) : z->m_parent;
        if (rightmost == z)
            rightmost = z->m_left ? rbtree_maximum(x) : z->m_parent;
    }

    // Removing a black node shortens one path; x carries the missing black upward, and x_parent is
    // tracked because x may be null.
    if (y->m_color != rbtree_red) {
        while (x != root && !is_red(x)) {
            if (x == x_parent->m_left) {
                node* w = x_parent->m_right;
                // Red sibling: rotate so that x gets a black sibling.
                if (is_red(w)) {
                    w->m_color = rbtree_black;
                    x_parent->m_color = rbtree_red;
                    rbtree_rotate_left(x_parent, header);
                    w = x_parent->m_right;
                }
                // Both nephews black: paint the sibling red and move the deficit up to the parent.
                if (!is_red(w->m_left) && !is_red(w->m_right)) {
                    w->m_color = rbtree_red;
                    x = x_parent;
                    x_parent = x_parent->m_parent;
                } else {
                    // Only the near nephew is red: rotate the sibling so that the far nephew is
                    // red.
                    if (!is_red(w->m_right)) {
                        w->m_left->m_color = rbtree_black;
                        w->m_color = rbtree_red;
                        rbtree_rotate_right(w, header);
                        w = x_parent->m_right;
                    }
                    w->m_color = x_parent->m_color;
                    x_parent->m_color = rbtree_black;
                    if (w->m_right)
                        w->m_right->m_color = rbtree_black;
                    // The final rotation adds the missing black on x's side and ends the fix-up.
                    rbtree_rotate_left(x_parent, header);
                    break;
                }
            } else {
                node* w = x_parent->m_left;
                if (is_red(w)) {
                    w->m_color = rbtree_black;
                    x_parent->m_color = rbtree_red;
                    rbtree_rotate_right(x_parent, header);
                    w = x_parent->m_left;
                }
                if (!is_red(w->m_right) && !is_red(w->m_left)) {
                    w->m_color = rbtree_red;
                    x = x_parent;
                    x_parent = x_parent->m_parent;
                } else {
                    if (!is_red(w->m_left)) {
                        w->m_right->m_color = rbtree_black;
                        w->m_color = rbtree_red;
                        rbtree_rotate_left(w, header);
                        w = x_parent->m_left;
                    }
                    w->m_color = x_parent->m_color;
                    x_parent->m_color = rbtree_black;
                    if (w->m_left)
                        w->m_left->m_color = rbtree_black;
                    rbtree_rotate_right(x_parent, header);
                    break;
                }
            }
        }
        // A red x, or the root, absorbs the extra black by turning black.
        if (x)
            x->m_color = rbtree_black;
    }
    // Returns the detached node, the original z, for the caller to destroy and free; the tree no
    // longer links to it.
    return y;
}

}  // namespace zel
