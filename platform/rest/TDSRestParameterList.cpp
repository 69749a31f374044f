/*
 * Gives bounds-checked indexing into the parameter list. The non-const operator reuses the const
 * one's check and casts the constness away again.
 */
#include "TDSRestParameterList.h"

#include "SysUtils.h"

TDSRestParameter& TDSRestParameterList::operator[](int index) {
    return const_cast<TDSRestParameter&>(std::as_const(*this)[index]);
}

const TDSRestParameter& TDSRestParameterList::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("Parameter index out of bounds (%1)").arg(index));
    return parameters_[static_cast<std::size_t>(index)];
}
