#pragma once
// The nodes that answered the last bus search or connection, by node number,
// each with the text the device lists show.
//
// The count is the number the last search found, not the number of listed
// entries: a search that was stopped or went over fewer nodes leaves the
// entries beyond it listed but uncounted, and a connection counts a node only
// when it enters the list.

#include <QString>

#include <array>

namespace korvane::comm {

class NodeList {
public:
    // Node numbers 0 to 128 have a slot; others are never listed.
    static constexpr int Slots = 129;

    // The number as three digits, a blank, the probed name without the
    // probe's NUL and blank padding.
    static QString EntryText(int node, const QString& probedName);

    // Lists (or relists) the node under EntryText(node, probedName); the count stays.
    void add(int node, const QString& probedName);
    // The count stays.
    void remove(int node);
    // Removes nodes 0..lastNode and sets the count to 0.
    void clear(int lastNode);

    // One node of a bus search: a node that answered is counted and listed,
    // one that did not is taken off the list.
    void takeProbe(int node, const QString& probedName, bool answered);
    // The status text after probing `node` of 1..lastNode.
    QString searchProgressText(int node, int lastNode) const;

    bool listed(int node) const;
    // Empty when the node is not listed.
    QString entry(int node) const;

    int count() const { return count_; }
    void restartCount() { count_ = 0; }
    void countOne() { ++count_; }
    // A count already at 0 stays there.
    void uncountOne();

private:
    static bool hasSlot(int node) { return node >= 0 && node < Slots; }

    std::array<QString, Slots> entries_;
    std::array<bool, Slots> listed_{};
    int count_ = 0;
};

// The program's node list, used by comm itself; the composition root hands
// it to the subsystems.
NodeList& nodeList();

} // namespace korvane::comm
