/*
 * Keeps a display text and a listed flag per node number, and apart from them a count of found
 * nodes. Only takeProbe changes both together, so a search calls restartCount first, or its finds
 * add to the earlier count.
 */
#include "comm/node_list.h"

#include "comm/node_probe.h"

namespace korvane::comm {

QString NodeList::EntryText(int node, const QString& probedName)
{
    // The NUL padding goes first, since it hides the blanks before it from the loop below: node 5
    // with "Drive " and NULs gives "005 Drive".
    QString name = RemoveControlChars(probedName);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return QStringLiteral("%1 ").arg(node, 3, 10, QLatin1Char('0')) + name;
}

void NodeList::add(int node, const QString& probedName)
{
    if (!hasSlot(node))
        return;
    const auto slot = static_cast<std::size_t>(node);
    entries_[slot] = EntryText(node, probedName);
    listed_[slot] = true;
}

void NodeList::remove(int node)
{
    if (!hasSlot(node))
        return;
    const auto slot = static_cast<std::size_t>(node);
    entries_[slot].clear();
    listed_[slot] = false;
}

void NodeList::clear(int lastNode)
{
    // A lastNode beyond the slots does no harm, as remove ignores such numbers.
    for (int n = 0; n <= lastNode; ++n)
        remove(n);
    count_ = 0;
}

void NodeList::takeProbe(int node, const QString& probedName, bool answered)
{
    if (answered) {
        // Counts a node that was already listed too, because the count belongs to the running
        // search.
        countOne();
        add(node, probedName);
    } else {
        remove(node);
    }
}

QString NodeList::searchProgressText(int node, int lastNode) const
{
    return QStringLiteral("Search for connected devices -> %1 ID found of %2 by a maximum of %3 IDs")
        .arg(count_)
        .arg(node)
        .arg(lastNode);
}

bool NodeList::listed(int node) const
{
    return hasSlot(node) && listed_[static_cast<std::size_t>(node)];
}

QString NodeList::entry(int node) const
{
    return hasSlot(node) ? entries_[static_cast<std::size_t>(node)] : QString();
}

void NodeList::uncountOne()
{
    if (count_ > 0)
        --count_;
}

NodeList& nodeList()
{
    static NodeList instance;
    return instance;
}

} // namespace korvane::comm
