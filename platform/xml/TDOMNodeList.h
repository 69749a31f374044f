// An ordered list of nodes of one document.
#pragma once

#include <vector>

#include "TDOMNode.h"

class TDOMNodeList {
public:
    TDOMNodeList() = default;
    TDOMNodeList(SharedXmlDoc doc, std::vector<_xmlNode*> nodes) : doc_(std::move(doc)), nodes_(std::move(nodes)) {}

    int length() const { return static_cast<int>(nodes_.size()); }
    // The node at `index`, or a null node when the index is outside the list.
    TDOMNode item(int index) const;

private:
    SharedXmlDoc doc_;
    std::vector<_xmlNode*> nodes_;
};
