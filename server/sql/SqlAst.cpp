/*
 * Compares two bound expression trees node by node, following each node's single argument.
 */
#include "SqlAst.h"

namespace sql {

bool sameExpression(const Expr& a, const Expr& b) {
    if (a.type != b.type || a.number != b.number) return false;
    switch (a.type) {
    case Expr::Type::Column: return a.column == b.column;
    case Expr::Type::TextLiteral: return a.text == b.text;
    case Expr::Type::OutputRef: return a.outputIndex == b.outputIndex;
    default: break;
    }
    // A node with an argument never matches one without; the recursion ends where both arguments
    // are empty.
    if (bool(a.argument) != bool(b.argument)) return false;
    return !a.argument || sameExpression(*a.argument, *b.argument);
}

}  // namespace sql
