// Small data sets shaped like the cloud's replies, shared by the wire tests.
#pragma once

#include "DataSet.h"

namespace wire::test {

// One column of every kind, with a row of values, a row of nulls and a row
// with non-ASCII text, an empty blob and extreme integers.
DataSet everyKind();

// Two text columns, two rows: small enough to damage byte by byte.
DataSet small();

}  // namespace wire::test
