/*
 * Hands out indexed nodes that share the list's document pointer.
 */
#include "TDOMNodeList.h"

TDOMNode TDOMNodeList::item(int index) const {
    if (index < 0 || index >= length()) return TDOMNode();
    return TDOMNode(doc_, nodes_[static_cast<size_t>(index)]);
}
